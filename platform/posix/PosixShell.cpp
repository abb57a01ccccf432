#include "platform/posix/PosixShell.h"

#include "platform/posix/PosixFileSystem.h"
#include "platform/posix/PosixSystem.h"
#include "platform/posix/ScriptRunner.h"
#include "platform/util/ReplaceByRename.h"
#include "platform/util/Utf8.h"
#include "platform/winformats/ShellLinkFile.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace sys::posix {

using winformats::ShellLinkData;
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
            return files_.ReplaceAtomically(util::Utf16ToUtf8(linkFile), WriteShellLink(link_));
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

// What the shell tells the interpreter it starts: the stand-in's root, the
// script's Windows path and the Windows folder it runs in.
constexpr char kRootVariable[] = "ORLISTO_SCRIPT_ROOT";
constexpr char kScriptVariable[] = "ORLISTO_SCRIPT";
constexpr char kFolderVariable[] = "ORLISTO_SCRIPT_FOLDER";

// The interpreter as the system folder's "cmd.exe": a copy of its file, made
// again when it changed. A process running from the setup program's own file
// would keep the script from deleting it, as Windows keeps a running
// program's file.
std::optional<std::filesystem::path> InterpreterInSystemFolder(const std::filesystem::path& interpreter,
                                                               const DriveMap& drives)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path copy = drives.DriveC() / PosixSystem::kSystemFolder / "cmd.exe";
    const auto size = fs::file_size(interpreter, ec);
    const auto time = fs::last_write_time(interpreter, ec);
    if (ec)
        return std::nullopt;
    std::error_code copyEc;
    if (fs::file_size(copy, copyEc) == size && fs::last_write_time(copy, copyEc) == time && !copyEc)
        return copy;
    const bool copied = util::ReplaceByRename(copy, [&](const fs::path& partial) {
        fs::copy_file(interpreter, partial, fs::copy_options::overwrite_existing, ec);
        if (!ec)
            fs::permissions(partial, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec, ec);
        if (!ec)
            fs::last_write_time(partial, time, ec);
        return !ec;
    });
    return copied ? std::optional(copy) : std::nullopt;
}

// Starts the interpreter on the script at a Windows path, in workingFolder (a
// Windows path; empty: this process's folder), without waiting for the script.
bool StartInterpreter(const std::filesystem::path& interpreter, const DriveMap& drives, const std::string& scriptPath,
                      const std::string& workingFolder)
{
    const auto command = InterpreterInSystemFolder(interpreter, drives);
    if (!command || !PosixFileSystem(drives).FileExists(scriptPath))
        return false;
    std::vector<std::string> variables;
    for (char** variable = environ; *variable != nullptr; ++variable)
        if (!std::string_view(*variable).starts_with("ORLISTO_SCRIPT"))
            variables.emplace_back(*variable);
    variables.push_back(std::string(kRootVariable) + "=" + drives.Root().string());
    variables.push_back(std::string(kScriptVariable) + "=" + scriptPath);
    variables.push_back(std::string(kFolderVariable) + "=" + workingFolder);
    std::vector<char*> envp;
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    std::string program = command->string();
    char* argv[] = {program.data(), nullptr};

    // It keeps none of the program's open files: the setup lock among them
    // must go when the program ends.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t child = 0;
    const bool started = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, envp.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!started)
        return false;
    // It hands the script to a process of its own and ends at once.
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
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

std::optional<std::string> PosixShell::PathForScript(const std::string& path)
{
    return path;
}

bool PosixShell::OpenWebPage(const std::string& address)
{
    return (address.rfind("http://", 0) == 0 || address.rfind("https://", 0) == 0) && Spawn({"xdg-open", address});
}

bool PosixShell::StartScript(const std::string& script, const std::string& workingFolder)
{
    return StartInterpreter(interpreter_, drives_, script, workingFolder);
}

void CarryOutScriptIfAsked()
{
    const char* root = std::getenv(kRootVariable);
    const char* script = std::getenv(kScriptVariable);
    const char* folder = std::getenv(kFolderVariable);
    if (root == nullptr || script == nullptr || folder == nullptr)
        return;
    // Nothing but this thread lives here yet: the script is carried out by a
    // child in a session of its own, which outlives the program that asked.
    const pid_t child = fork();
    if (child < 0)
        _exit(1);
    if (child > 0)
        _exit(0);
    setsid();
    const DriveMap drives{std::filesystem::path(root)};
    const auto hostFolder = *folder == '\0' ? std::nullopt : drives.ToHost(folder);
    if (hostFolder && chdir(hostFolder->c_str()) != 0)
        _exit(1);
    PosixFileSystem files(drives);
    RunScript(files, script, folder,
                          [](int seconds) { std::this_thread::sleep_for(std::chrono::seconds(seconds)); });
    _exit(0);
}

}  // namespace sys::posix
