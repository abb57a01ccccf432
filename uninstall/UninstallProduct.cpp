// The uninstall sequence: everything the install made, from fixed lists.
#include "shell/Unit1.h"

#include "install/Registration.h"
#include "platform/vcl/FindFiles.h"
#include "platform/vcl/IniFiles.h"
#include "platform/vcl/SysUtils.h"

#include <algorithm>
#include <iterator>

namespace {

enum class Kind { File, Folder };

constexpr char kRecordName[] = "orlisto.cfg";
// What the installed setup program needs to run again: its record, its
// archive and the unzip library (setup.exe goes last, by the script).
const char* const kForAnotherRun[] = {kRecordName, "orlinst.ilb", "UnzDll.dll"};

const std::pair<const char*, Kind> kRemovalList[] = {
    {"plugin\\orlfilter2.ax", Kind::File},
    {"plugin\\wavdest.ax", Kind::File},
    {"plugin\\picture01.bmp", Kind::File},
    {"plugin\\picture02.bmp", Kind::File},
    {"plugin\\editor.dll", Kind::File},
    {"plugin\\effects.dll", Kind::File},
    {"plugin\\karimport.dll", Kind::File},
    {"plugin\\logo.dll", Kind::File},
    {"plugin\\opendlg.dll", Kind::File},
    {"plugin\\opendlga.dll", Kind::File},
    {"plugin\\transitions.dll", Kind::File},
    {"plugin", Kind::Folder},
    {"videoclips", Kind::Folder},
    {"projects", Kind::Folder},
    {"sources\\audio", Kind::Folder},
    {"sources\\logo", Kind::Folder},
    {"sources\\lyrics", Kind::Folder},
    {"sources\\video", Kind::Folder},
    {"sources", Kind::Folder},
    {"UnzDll.dll", Kind::File},
    {kRecordName, Kind::File},
    {"orlisto.chm", Kind::File},
    {"orlisto.exe", Kind::File},
    {"orlisto.nfo", Kind::File},
    {"orlinst.ilb", Kind::File},
    {"license.txt", Kind::File},
    {"readme.txt", Kind::File},
    {"release.txt", Kind::File},
};

// What the removal of the product's files left.
struct Leftovers {
    std::vector<std::string> atRestart;  // in use now: Windows deletes them when it next starts
    std::vector<std::string> standing;   // in use now, and no later deletion could be arranged
};

bool NeededForAnotherRun(std::string_view name)
{
    return std::find(std::begin(kForAnotherRun), std::end(kForAnotherRun), name) != std::end(kForAnotherRun);
}

// Deletes a file whatever its attributes; one that cannot be deleted now is
// deleted when Windows next starts, where that can be arranged.
void RemoveFile(sys::FileSystem& files, const std::string& path, Leftovers& left)
{
    files.SetAttributes(path, 0);
    if (!files.Delete(path) && files.Exists(path))
        (files.DeleteAtRestart(path) ? left.atRestart : left.standing).push_back(path);
}

// Deletes the listed files and the folders they leave empty, all but those
// another run of the setup program needs. Should a file be deleted only when
// Windows next starts, so are the folders then, if they are empty.
Leftovers RemoveProductFiles(sys::FileSystem& files, const std::string& installed)
{
    Leftovers left;
    for (const auto& [name, kind] : kRemovalList) {
        const std::string path = installed + name;
        if (kind == Kind::File) {
            if (!NeededForAnotherRun(name))
                RemoveFile(files, path, left);
        } else if (!files.RemoveDir(path) && !left.atRestart.empty()) {
            files.DeleteAtRestart(path);
        }
    }
    return left;
}

std::string Listed(const std::vector<std::string>& paths)
{
    std::string list;
    for (const std::string& path : paths)
        list += "\n" + path;
    return list;
}

}  // namespace

void TForm1::UninstallProduct()
{
    sys::FileSystem& files = *Sys().files;
    sys::Registry& registry = *Sys().registry;
    Btn1->SetVisible(false);

    const std::string recordPath = ExtractFileDir(ProgramFolder) + "\\" + kRecordName;
    const std::string installed =
        files.FileExists(recordPath) ? TIniFile(files, recordPath).ReadString("Common", "Install", "") : "";
    if (installed.empty()) {
        ShowInformation("Could not read configuration data.");
        Close();
        return;
    }

    // A running Orlisto keeps its program from being deleted, while all that
    // lets the user uninstall again would go: nothing is touched until it is
    // closed, and the page stays for another try.
    if (files.InUse(installed + "orlisto.exe")) {
        ShowInformation("Orlisto is running. Please close Orlisto, then click Uninstall again.");
        Btn1->SetVisible(true);
        return;
    }

    // The plug-ins are unregistered where the record says they are.
    for (const std::string& plugin : PluginPaths(ExtractFileDir(installed)))
        if (!CallSelfRegistration(*Sys().libraries, plugin, false))
            break;
    RemoveProjectFileType(registry);

    Leftovers left = RemoveProductFiles(files, installed);
    if (!left.standing.empty()) {
        // What runs the uninstall again stays, with its entry and shortcut.
        ShowError("These files are in use by another program and could not be removed:" + Listed(left.standing) +
                  "\nPlease close that program, then uninstall Orlisto again.");
        Close();
        return;
    }
    // A loaded library's file cannot be deleted on Windows, and the copy in
    // the installation directory is the one this program has loaded.
    Zip->Unload();
    for (const char* name : kForAnotherRun)
        RemoveFile(files, installed + name, left);
    registry.DeleteKey(sys::RootKey::LocalMachine, kUninstallKey);
    if (!files.RemoveDir(installed) && !left.atRestart.empty())
        files.DeleteAtRestart(ExtractFileDir(installed));

    if (!StartMenuFolder.empty()) {
        DeletePlainFiles(files, StartMenuFolder);
        files.RemoveDir(StartMenuFolder);
    }

    if (!left.standing.empty())
        ShowError("These files could not be removed:" + Listed(left.standing));
    if (!left.atRestart.empty())
        ShowInformation(
            "These files are in use by another program and could not be removed now:" + Listed(left.atRestart) +
            "\nWindows removes them when it next starts. Please restart "
            "Windows to finish the uninstall.");
    // The self-removal script deletes the program's file, also when a CD's
    // copy made it read-only.
    files.SetAttributes(ProgramFolder + "setup.exe", 0);
    StartSelfRemoval();
    Close();
}
