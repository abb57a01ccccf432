#include "support/Process.h"

#include <windows.h>

#include <cstring>
#include <stdexcept>

struct Process::Handle {
    PROCESS_INFORMATION process;
};

namespace {

// The command line as the C runtime splits it again: each argument quoted.
std::string CommandLine(const std::filesystem::path& program, const std::vector<std::string>& arguments)
{
    std::string line = "\"" + program.string() + "\"";
    for (const std::string& argument : arguments)
        line += " \"" + argument + "\"";
    return line;
}

// This process's environment with the extra variables set.
std::string EnvironmentBlock(const std::map<std::string, std::string>& extra)
{
    std::string block;
    char* strings = GetEnvironmentStringsA();
    for (const char* e = strings; *e != '\0'; e += std::strlen(e) + 1) {
        const std::string variable = e;
        if (!extra.contains(variable.substr(0, variable.find('=', 1))))
            block += variable + '\0';
    }
    FreeEnvironmentStringsA(strings);
    for (const auto& [name, value] : extra)
        block += name + "=" + value + '\0';
    return block + '\0';
}

}  // namespace

Process::Process(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                 const std::map<std::string, std::string>& environment, const std::filesystem::path& output)
{
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    SECURITY_ATTRIBUTES inherited{sizeof(inherited), nullptr, TRUE};
    HANDLE out = INVALID_HANDLE_VALUE;
    if (!output.empty()) {
        out = CreateFileA(output.string().c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = CreateFileA("NUL", GENERIC_READ, 0, &inherited, OPEN_EXISTING, 0, nullptr);
        startup.hStdOutput = out;
        startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    }
    std::string line = CommandLine(program, arguments);
    std::string block = EnvironmentBlock(environment);
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessA(program.string().c_str(), line.data(), nullptr, nullptr, !output.empty(), 0,
                                        block.data(), nullptr, &startup, &process);
    if (!output.empty()) {
        CloseHandle(out);
        CloseHandle(startup.hStdInput);
    }
    if (!started)
        throw std::runtime_error("cannot start " + program.string());
    handle_ = new Handle{process};
}

Process::~Process()
{
    if (Running()) {
        TerminateProcess(handle_->process.hProcess, 1);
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
    if (WaitForSingleObject(handle_->process.hProcess, 0) != WAIT_OBJECT_0)
        return true;
    DWORD code = 0;
    GetExitCodeProcess(handle_->process.hProcess, &code);
    exitCode_ = static_cast<int>(code);
    return false;
}

std::optional<int> Process::Wait(std::chrono::milliseconds timeout)
{
    if (Running())
        WaitForSingleObject(handle_->process.hProcess, static_cast<DWORD>(timeout.count()));
    Running();
    return exitCode_;
}
