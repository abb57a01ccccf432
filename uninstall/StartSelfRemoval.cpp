// The self-removal script: deletes the setup program and its folder once the
// program has exited, then itself.
#include "shell/Unit1.h"

#include "platform/vcl/SysUtils.h"
#include "uninstall/SelfRemovalScript.h"

#include <ostream>
#include <random>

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

namespace {

// The folder for the script of a program with administrator rights: new, in
// the Windows temp folder, changeable by administrators only. A script in the
// user's own temp folder could be rewritten by any program of the same user,
// without those rights, before the interpreter reads it, and would then run
// with them. Empty when no such folder can be made.
std::string ElevatedScriptFolder(sys::Services& services)
{
    const auto windows = services.system->WindowsDirectory();
    if (!windows)
        return {};
    std::random_device random;
    for (int attempt = 0; attempt < 8; ++attempt) {
        const std::string folder = *windows + "\\Temp\\orlinst-" + std::to_string(random()) + "\\";
        if (services.files->MakePrivateDir(ExtractFileDir(folder)))
            return folder;
    }
    return {};
}

}  // namespace

void TForm1::StartSelfRemoval()
{
    sys::FileSystem& files = *Sys().files;
    const std::string setupPath = ProgramFolder + "setup.exe";
    const std::string folderPath = ExtractFileDir(ProgramFolder);

    std::string scriptFolder = WorkFolder;
    if (Sys().system->RunsElevated()) {
        scriptFolder = ElevatedScriptFolder(Sys());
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
        *script << SelfRemovalScript(setupPath, folderPath, scriptPath, ExtractFileDir(scriptFolder));
    }
    SelfRemovalStarted = true;
    Sys().shell->Open(scriptPath, sys::kShowHide);
}
