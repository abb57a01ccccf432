// The self-removal script: deletes the setup program and its folder once the
// program has exited, then itself.
#include "shell/Unit1.h"

#include "install/PrivateFolder.h"
#include "platform/vcl/SysUtils.h"
#include "uninstall/SelfRemovalScript.h"

#include <ostream>

namespace {

// A path in a batch script's quotes: the interpreter expands percent signs
// even there, so each is doubled to stand for itself.
std::string Quoted(const std::string& path)
{
    std::string quoted = "\"";
    for (const char c : path)
        quoted += c == '%' ? std::string("%%") : std::string(1, c);
    return quoted + "\"";
}

}  // namespace

// Turns delayed expansion off, which a Windows setting can turn on and which
// would take "!" and "^" in a path for its own. Goes to its working folder
// (the folder around its own), since a setting can make the interpreter start
// elsewhere. Waits for the program's file to become deletable, trying once a
// second for two minutes at most, so that a file that can never be deleted
// does not keep the interpreter busy for ever. Then removes the program's
// folder and itself. Its own folder is removed by a second interpreter two
// seconds later: some interpreters keep the running script open to its end,
// and the folder is not empty until then.
std::string SelfRemovalScript(const std::string& programFolder, const std::string& scriptFolderName)
{
    const std::string setupPath = Quoted(programFolder + "setup.exe");
    return "@echo off\r\n"
           "setlocal DisableDelayedExpansion\r\n"
           "cd /d \"%~dp0..\"\r\n"
           "set tries=0\r\n"
           ":Repeat\r\n"
           "del " + setupPath + "\r\n"
           "if not exist " + setupPath + " goto Removed\r\n"
           "set /a tries+=1\r\n"
           "if %tries% geq 120 goto Removed\r\n"
           "ping -n 2 127.0.0.1 >nul\r\n"
           "goto Repeat\r\n"
           ":Removed\r\n"
           "rmdir " + Quoted(ExtractFileDir(programFolder)) + "\r\n"
           "del \"%~f0\" & start \"\" /b cmd /d /c \"ping -n 3 127.0.0.1 >nul & rmdir " + scriptFolderName + "\"";
}

void TForm1::StartSelfRemoval()
{
    sys::FileSystem& files = *Sys().files;
    // A folder the interpreter cannot be told is left alone, rather than
    // given to a script that may delete something else.
    const auto programFolder = Sys().shell->PathForScript(ProgramFolder);
    if (!programFolder)
        return;

    std::string scriptFolder = WorkFolder;
    if (Sys().system->RunsElevated()) {
        scriptFolder = NewPrivateFolder(Sys());
        if (scriptFolder.empty())
            return;
    } else {
        // An uninstall run has not made the work folder; the script needs it.
        files.MakeDir(WorkFolder);
    }
    const std::string scriptPath = scriptFolder + kSelfRemovalScriptName;
    {
        auto script = files.OpenWrite(scriptPath);
        if (!script)
            return;
        *script << SelfRemovalScript(*programFolder, ExtractFileName(ExtractFileDir(scriptFolder)));
    }
    SelfRemovalScriptPath = scriptPath;
    // Windows removes no folder that is a process's current folder: neither
    // the script nor this program (started from the Uninstall shortcut, it
    // stands in the installation directory) may stay in the program folder.
    const std::string workingFolder = ExtractFileDir(ExtractFileDir(scriptFolder));
    Sys().system->SetCurrentFolder(workingFolder);
    Sys().shell->Open(scriptPath, sys::kShowHide, workingFolder);
}
