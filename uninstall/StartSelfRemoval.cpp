// The self-removal script: deletes the setup program and its folder once the
// program has exited, then itself.
#include "shell/Unit1.h"

#include "install/PrivateFolder.h"
#include "install/ProductLayout.h"
#include "platform/vcl/SysUtils.h"
#include "uninstall/SelfRemovalScript.h"

#include <ostream>

namespace {

// A text the interpreter expands percent signs in (a script's line, even in
// quotes): each is doubled to stand for itself.
std::string PercentsDoubled(const std::string& text)
{
    std::string doubled;
    for (const char c : text)
        doubled += c == '%' ? std::string("%%") : std::string(1, c);
    return doubled;
}

std::string Quoted(const std::string& path)
{
    return "\"" + PercentsDoubled(path) + "\"";
}

}  // namespace

// Turns delayed expansion off, which a Windows setting can turn on and which
// would take "!" and "^" in a path for its own. Stands in the system folder,
// which only administrators can change: the interpreter looks for a program
// in its current folder first, so a "ping.bat" there would run with the
// script's rights. For the same reason every program it starts is named by
// its full path in the system folder. Waits for the program's file to become
// deletable, trying once a second for two minutes at most, so that a file
// that can never be deleted does not keep the interpreter busy for ever.
// Then removes the program's folder and itself. Its own folder is removed by
// a second interpreter two seconds later: some interpreters keep the running
// script open to its end, and the folder is not empty until then. That one's
// commands read the paths from variables, which the first interpreter passes
// over unexpanded ("%%"), so that no letter of a path is taken for an
// operator while the quotes of the nested command line are open.
std::string SelfRemovalScript(const std::string& programFolder, const std::string& systemFolder,
                              const std::string& scriptFolder)
{
    const std::string setupPath = Quoted(programFolder + std::string(kSetupProgram));
    const std::string ping = systemFolder + "\\PING.EXE";
    return "@echo off\r\n"
           "setlocal DisableDelayedExpansion\r\n"
           "cd /d " +
           Quoted(systemFolder) +
           "\r\n"
           "set \"ping_program=" +
           PercentsDoubled(ping) +
           "\"\r\n"
           "set \"script_folder=" +
           PercentsDoubled(ExtractFileDir(scriptFolder)) +
           "\"\r\n"
           "set tries=0\r\n"
           ":Repeat\r\n"
           "del " +
           setupPath +
           "\r\n"
           "if not exist " +
           setupPath +
           " goto Removed\r\n"
           "set /a tries+=1\r\n"
           "if %tries% geq 120 goto Removed\r\n" +
           Quoted(ping) +
           " -n 2 127.0.0.1 >nul\r\n"
           "goto Repeat\r\n"
           ":Removed\r\n"
           "rmdir " +
           Quoted(ExtractFileDir(programFolder)) +
           "\r\n"
           "del \"%~f0\" & start \"\" /b " +
           Quoted(systemFolder + "\\cmd.exe") +
           " /d /c \"\"%%ping_program%%\" -n 3 127.0.0.1 >nul & rmdir \"%%script_folder%%\"\"";
}

void TForm1::StartSelfRemoval()
{
    sys::FileSystem& files = *Sys().files;
    sys::Shell& shell = *Sys().shell;
    // A folder the interpreter cannot be told is left alone, rather than
    // given to a script that may delete something else.
    const auto systemFolder = Sys().system->SystemDirectory();
    const auto programFolder = shell.PathForScript(ProgramFolder);
    const auto systemForScript = systemFolder ? shell.PathForScript(*systemFolder) : std::nullopt;
    if (!programFolder || !systemForScript)
        return;
    // A folder of its own, made now: where only administrators can change the
    // script, when it runs with their rights.
    const std::string scriptFolder = NewWorkFolder(Sys());
    const auto scriptFolderForScript = scriptFolder.empty() ? std::nullopt : shell.PathForScript(scriptFolder);
    if (!scriptFolderForScript) {
        if (!scriptFolder.empty())
            files.RemoveDir(scriptFolder);
        return;
    }
    const std::string scriptPath = scriptFolder + kSelfRemovalScriptName;
    {
        auto script = files.OpenWrite(scriptPath);
        if (!script) {
            files.RemoveDir(scriptFolder);
            return;
        }
        *script << SelfRemovalScript(*programFolder, *systemForScript, *scriptFolderForScript);
    }
    SelfRemovalScriptPath = scriptPath;
    // Windows removes no folder that is a process's current folder: this
    // program (started from the Uninstall shortcut, it stands in the
    // installation directory) leaves it for the system folder too.
    Sys().system->SetCurrentFolder(*systemFolder);
    shell.StartScript(scriptPath, *systemFolder);
}
