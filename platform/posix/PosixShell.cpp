#include "platform/posix/PosixShell.h"

#include "platform/posix/PosixFileSystem.h"
#include "platform/sys/AsciiCase.h"
#include "platform/winformats/Cp1252.h"
#include "platform/winformats/Cp437.h"
#include "platform/winformats/ScriptRunner.h"
#include "platform/winformats/ShellLinkFile.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

extern char** environ;

namespace sys::posix {

using winformats::AnsiToOem;
using winformats::AnsiToUtf16;
using winformats::ShellLinkData;
using winformats::Utf16ToAnsi;
using winformats::WriteShellLink;

namespace {

thread_local int comInitialisations = 0;

class PosixShellLink : public ShellLink {
public:
    explicit PosixShellLink(FileSystem& files) : files_(files) {}

    void SetPath(const std::string& path) override { link_.path = path; }
    void SetDescription(const std::string& description) override { link_.description = description; }
    void SetArguments(const std::string& arguments) override { link_.arguments = arguments; }
    void SetIconLocation(const std::string& path, int index) override
    {
        link_.iconLocation = path;
        link_.iconIndex = index;
    }
    void SetWorkingDirectory(const std::string& folder) override { link_.workingDirectory = folder; }
    bool Save(const std::u16string& linkFile) override
    {
        try {
            return files_.ReplaceAtomically(Utf16ToAnsi(linkFile), WriteShellLink(link_));
        } catch (const std::length_error&) {
            return false;
        }
    }

private:
    FileSystem& files_;
    ShellLinkData link_;
};

// Starts a program without waiting for it.
bool Spawn(const std::vector<std::string>& command)
{
    std::vector<char*> argv;
    for (const std::string& argument : command)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    return posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0;
}

// Carries out the script at a Windows path in a detached process whose
// current folder is workingFolder (a Windows path; empty: this process's).
bool StartScript(const DriveMap& drives, const std::string& scriptPath, const std::string& workingFolder)
{
    if (!PosixFileSystem(drives).FileExists(scriptPath))
        return false;
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        // The grandchild carries out the script on its own, in a session of
        // its own, so it outlives the program; the child ends at once. They
        // keep none of the program's open files: the setup lock among them
        // must go when the program ends.
        close_range(3, ~0U, 0);
        setsid();
        if (fork() == 0) {
            const auto folder = workingFolder.empty() ? std::nullopt : drives.ToHost(workingFolder);
            if (folder && chdir(folder->c_str()) != 0)
                _exit(1);
            PosixFileSystem files(drives);
            winformats::RunScript(files, scriptPath, workingFolder,
                                  [](int seconds) { std::this_thread::sleep_for(std::chrono::seconds(seconds)); });
        }
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return true;
}

}  // namespace

ComInit PosixShell::CoInitialize()
{
    return comInitialisations++ == 0 ? ComInit::Ok : ComInit::AlreadyInitialised;
}

void PosixShell::CoUninitialize()
{
    if (comInitialisations > 0)
        --comInitialisations;
}

std::unique_ptr<ShellLink> PosixShell::CreateShellLink()
{
    return std::make_unique<PosixShellLink>(files_);
}

std::u16string PosixShell::AnsiToWide(const std::string& text)
{
    return AnsiToUtf16(text);
}

std::optional<std::string> PosixShell::WideToAnsi(const std::u16string& text, size_t maxBytes)
{
    std::string ansi = Utf16ToAnsi(text);
    if (ansi.size() + 1 > maxBytes)
        return std::nullopt;
    return ansi;
}

std::optional<std::string> PosixShell::PathForScript(const std::string& path)
{
    return AnsiToOem(path);
}

bool PosixShell::Open(const std::string& file, int, const std::string& workingFolder)
{
    if (file.rfind("http://", 0) == 0 || file.rfind("https://", 0) == 0)
        return Spawn({"xdg-open", file});
    if (file.size() > 4 && EqualsIgnoringCase(std::string_view(file).substr(file.size() - 4), ".bat"))
        return StartScript(drives_, file, workingFolder);
    return false;
}

}  // namespace sys::posix
