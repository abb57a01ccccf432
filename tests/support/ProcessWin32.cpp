/*
 * Starts and watches a child process through its Win32 handles, and holds files by their share
 * mode. The handles stay open for the object's whole life, so the exit code can be read after the
 * program has ended. Running fetches and keeps that code; Wait and the destructor build on it.
 */
#include "support/Process.h"

#include <windows.h>

#include <stdexcept>

struct Process::Handle {
    PROCESS_INFORMATION process;
};

Process::Process(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                 const std::map<std::string, std::string>& environment, const std::filesystem::path& output,
                 Start start)
{
    // The Windows tests need neither; the stand-in's tests do.
    if (!environment.empty() || !output.empty())
        throw std::logic_error("extra environment and an output file are for the stand-in's tests");
    // The quotes keep a path or argument with spaces in one piece: a program C:\a b\x.exe stays
    // the first argument.
    std::string line = "\"" + program.string() + "\"";
    for (const std::string& argument : arguments)
        line += " \"" + argument + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(program.string().c_str(), line.data(), nullptr, nullptr, FALSE,
                        start == Start::Held ? CREATE_SUSPENDED : 0, nullptr, nullptr, &startup, &process))
        throw std::runtime_error("cannot start " + program.string());
    handle_ = new Handle{process};
}

Process::~Process()
{
    if (Running()) {
        TerminateProcess(handle_->process.hProcess, 1);
        // TerminateProcess only begins the end; after this wait the program is really gone.
        WaitForSingleObject(handle_->process.hProcess, INFINITE);
    }
    CloseHandle(handle_->process.hProcess);
    CloseHandle(handle_->process.hThread);
    delete handle_;
}

bool Process::Running()
{
    if (exitCode_)
        return false;
    // The handle is asked rather than the exit code, because a running program reports 259, which
    // could also be a real exit code.
    if (WaitForSingleObject(handle_->process.hProcess, 0) != WAIT_OBJECT_0)
        return true;
    DWORD code = 0;
    GetExitCodeProcess(handle_->process.hProcess, &code);
    // Codes above the range of int turn negative: 0xC0000005 becomes -1073741819.
    exitCode_ = static_cast<int>(code);
    return false;
}

std::optional<int> Process::Wait(std::chrono::milliseconds timeout)
{
    if (Running())
        WaitForSingleObject(handle_->process.hProcess, static_cast<DWORD>(timeout.count()));
    // Called for its effect: it stores the exit code if the program ended during the wait, and
    // otherwise the result stays empty.
    Running();
    return exitCode_;
}

void KillThisProcess()
{
    // Unlike ExitProcess, this does not tell the loaded libraries that the process ends, so none
    // of their code runs.
    TerminateProcess(GetCurrentProcess(), 137);
    ExitProcess(137);  // not reached
}

FileHeldOpen::FileHeldOpen(const std::filesystem::path& hostPath)
{
    // Others may read it, and load it if it is a library, but neither write
    // nor delete nor rename it.
    HANDLE file = CreateFileW(hostPath.wstring().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    // The failure value is not null, and as the constructor throws, the destructor never gets to
    // close it.
    if (file == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot open " + hostPath.string());
    handle_ = file;
}

FileHeldOpen::~FileHeldOpen()
{
    CloseHandle(static_cast<HANDLE>(handle_));
}
