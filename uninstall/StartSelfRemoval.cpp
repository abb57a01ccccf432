// The self-removal script: deletes the setup program and its folder once the
// program has exited, then itself.
#include "shell/Unit1.h"

#include "platform/vcl/SysUtils.h"
#include "uninstall/SelfRemovalScript.h"

#include <ostream>

// Waits for the program's file to become deletable, trying once a second for
// two minutes at most, so that a file that can never be deleted does not keep
// the interpreter busy for ever. The last line removes the script and then
// its folder: the interpreter has read that line whole before the script is
// gone.
std::string SelfRemovalScript(const std::string& setupPath, const std::string& folderPath,
                              const std::string& scriptPath, const std::string& workFolder)
{
    const auto quoted = [](const std::string& path) { return "\"" + path + "\""; };
    return "@echo off\r\n"
           "set tries=0\r\n"
           ":Repeat\r\n"
           "del " + quoted(setupPath) + "\r\n"
           "if not exist " + quoted(setupPath) + " goto Removed\r\n"
           "set /a tries+=1\r\n"
           "if %tries% geq 120 goto Removed\r\n"
           "ping -n 2 127.0.0.1 >nul\r\n"
           "goto Repeat\r\n"
           ":Removed\r\n"
           "rmdir " + quoted(folderPath) + "\r\n"
           "del " + quoted(scriptPath) + " & rmdir " + quoted(workFolder);
}

void TForm1::StartSelfRemoval()
{
    sys::FileSystem& files = *Sys().files;
    const std::string setupPath = ProgramFolder + "setup.exe";
    const std::string folderPath = ExtractFileDir(ProgramFolder);
    const std::string scriptPath = WorkFolder + kSelfRemovalScriptName;

    // An uninstall run has not made the work folder; the script needs it.
    files.MakeDir(WorkFolder);
    {
        auto script = files.OpenWrite(scriptPath);
        if (!script)
            return;
        *script << SelfRemovalScript(setupPath, folderPath, scriptPath, ExtractFileDir(WorkFolder));
    }
    SelfRemovalStarted = true;
    Sys().shell->Open(scriptPath, sys::kShowHide);
}
