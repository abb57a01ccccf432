// The uninstall sequence: everything the install made, from fixed lists.
#include "shell/Unit1.h"

#include "install/ProductLayout.h"
#include "install/Registration.h"
#include "platform/util/AsciiCase.h"
#include "platform/vcl/IniFiles.h"
#include "platform/vcl/SysUtils.h"

namespace {

// What the removal of the product's files left.
struct Leftovers {
    std::vector<std::string> atRestart;  // in use now: Windows deletes them when it next starts
    std::vector<std::string> standing;   // in use now, and no later deletion could be arranged
};

// Deletes a file whatever its attributes; one that cannot be deleted now is
// deleted when Windows next starts, where that can be arranged.
void RemoveFile(sys::FileSystem& files, const std::string& path, Leftovers& left)
{
    files.SetAttributes(path, 0);
    if (!files.Delete(path) && files.Exists(path))
        (files.DeleteAtRestart(path) ? left.atRestart : left.standing).push_back(path);
}

// Deletes the product's files, all but the record that another run of the
// setup program needs, then the folders they leave empty, children first. Should a
// file be deleted only when Windows next starts, so are the folders then, if
// they are empty.
Leftovers RemoveProductFiles(sys::FileSystem& files, const std::string& installed)
{
    Leftovers left;
    for (const std::string_view name : kProductFiles) {
        const std::string path = installed + std::string(name);
        if (name != kRecordName)
            RemoveFile(files, path, left);
        // What an install kept aside of that name and could not delete.
        for (const sys::FoundFile& kept : files.List(path + ".orlisto-kept*"))
            if ((kept.attributes & sys::kAttrDirectory) == 0)
                RemoveFile(files, ExtractFileDir(path) + "\\" + kept.name, left);
    }
    for (auto folder = kProductFolders.rbegin(); folder != kProductFolders.rend(); ++folder) {
        const std::string path = installed + std::string(*folder);
        if (!files.RemoveDir(path) && !left.atRestart.empty())
            files.DeleteAtRestart(path);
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

// What the record beside the program says of where the product was
// installed; empty when there is no record or it says nothing.
std::string RecordedFolder(sys::FileSystem& files, const std::string& programFolder)
{
    const std::string record = ExtractFileDir(programFolder) + "\\" + std::string(kRecordName);
    return files.FileExists(record) ? TIniFile(files, record).ReadString("Common", "Install", "") : "";
}

// Whether the record names the program's own folder, by a full path, with
// or without its trailing backslash.
bool NamesProgramFolder(std::string recorded, const std::string& programFolder)
{
    const bool full =
        (recorded.size() > 2 && recorded[1] == ':' && recorded[2] == '\\') || recorded.rfind("\\\\", 0) == 0;
    while (recorded.size() > 3 && recorded.back() == '\\')
        recorded.pop_back();
    return full && util::EqualsIgnoringCase(recorded, ExtractFileDir(programFolder));
}

// The plug-ins of the installation folder, and the .orl file type.
void UnregisterComponents(sys::Services& services, const std::string& installed)
{
    for (const std::string& plugin : PluginPaths(ExtractFileDir(installed)))
        if (!CallSelfRegistration(*services.libraries, plugin, false))
            break;
    RemoveProjectFileType(*services.registry);
}

// What another run needed, once nothing else is left: the record and the
// setup files but setup.exe, which the self-removal script deletes last;
// then the installation folder.
void RemoveWhatRanTheUninstall(sys::FileSystem& files, const std::string& installed, Leftovers& left)
{
    RemoveFile(files, installed + std::string(kRecordName), left);
    for (const std::string_view name : kSetupFiles)
        if (name != kSetupProgram)
            RemoveFile(files, installed + std::string(name), left);
    if (!files.RemoveDir(installed) && !left.atRestart.empty())
        files.DeleteAtRestart(ExtractFileDir(installed));
}

// The install's shortcuts, whatever their attributes, and their folder when
// that leaves it empty; nothing else that stands there.
void RemoveShortcuts(sys::FileSystem& files, const std::string& startMenuFolder)
{
    if (startMenuFolder.empty())
        return;
    for (const Shortcut& shortcut : kShortcuts) {
        const std::string link = startMenuFolder + std::string(shortcut.name) + std::string(kShortcutSuffix);
        files.SetAttributes(link, 0);
        files.Delete(link);
    }
    files.RemoveDir(startMenuFolder);
}

}  // namespace

void TForm1::UninstallProduct()
{
    sys::FileSystem& files = *Sys().files;
    Btn1->SetVisible(false);

    // The uninstall removes the folder it runs from, and only when the
    // record there says the product was installed there: a record any other
    // program may have written or copied names no folder to delete.
    const std::string recorded = RecordedFolder(files, ProgramFolder);
    if (recorded.empty()) {
        ShowInformation("Could not read configuration data.");
        Close();
        return;
    }
    if (!NamesProgramFolder(recorded, ProgramFolder)) {
        ShowError("The installation record " + ProgramFolder + std::string(kRecordName) + " names the folder " +
                  recorded + ", not the folder this setup program runs from. Nothing has been removed.\n" +
                  "Please uninstall Orlisto with the setup program in the folder where it is installed.");
        Close();
        return;
    }
    const std::string installed = ProgramFolder;
    // A running Orlisto keeps its program from being deleted, while all that
    // lets the user uninstall again would go: nothing is touched until it is
    // closed, and the page stays for another try.
    if (files.InUse(installed + "orlisto.exe")) {
        ShowInformation("Orlisto is running. Please close Orlisto, then click Uninstall again.");
        Btn1->SetVisible(true);
        return;
    }

    UnregisterComponents(Sys(), installed);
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
    RemoveWhatRanTheUninstall(files, installed, left);
    Sys().registry->DeleteKey(sys::RootKey::LocalMachine, kUninstallKey);
    RemoveShortcuts(files, StartMenuFolder);

    if (!left.standing.empty())
        ShowError("These files could not be removed:" + Listed(left.standing));
    if (!left.atRestart.empty())
        ShowInformation(
            "These files are in use by another program and could not be removed now:" + Listed(left.atRestart) +
            "\nWindows removes them when it next starts. Please restart "
            "Windows to finish the uninstall.");
    // The self-removal script deletes the program's file, also when a CD's
    // copy made it read-only.
    files.SetAttributes(ProgramFolder + std::string(kSetupProgram), 0);
    StartSelfRemoval();
    Close();
}
