#pragma once

#include "platform/posix/DriveMap.h"
#include "platform/sys/FileSystem.h"
#include "platform/sys/Shell.h"

namespace sys::posix {

// The shell and COM of the stand-in. COM counts its initialisations per
// thread, as Windows does; links are real .lnk files; a ".bat" script is
// carried out line by line by the stand-in's command interpreter, in a
// detached process; an address goes to the desktop's opener. The interpreter
// reads its scripts in UTF-8, so a path for a script is the path itself.
//
// The interpreter is a setup program: a process that other threads may share
// can start nothing but a new program, so the shell starts the setup program
// again (the running one, unless told another), asked by its environment to
// carry out the script (CarryOutScriptIfAsked). It starts it from its copy as
// the root's C:\windows\system32\cmd.exe: a process running from the setup
// program's own file would keep that file in use, and the script could never
// delete it.
class PosixShell : public Shell {
public:
    PosixShell(const DriveMap& drives, FileSystem& files, std::filesystem::path interpreter)
        : drives_(drives), files_(files), interpreter_(std::move(interpreter))
    {
    }

    ComInit CoInitialize() override;
    void CoUninitialize() override;
    std::unique_ptr<ShellLink> CreateShellLink() override;
    bool OpenWebPage(const std::string& address) override;
    bool StartScript(const std::string& script, const std::string& workingFolder) override;
    std::optional<std::string> PathForScript(const std::string& path) override;

private:
    const DriveMap& drives_;
    FileSystem& files_;
    const std::filesystem::path interpreter_;
};

// In a setup program that the stand-in's shell started to carry out a script:
// carries it out, detached, and ends the process. Elsewhere returns at once.
void CarryOutScriptIfAsked();

}  // namespace sys::posix
