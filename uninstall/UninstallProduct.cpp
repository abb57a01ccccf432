// The uninstall sequence: everything the install made, from fixed lists.
#include "shell/Unit1.h"

#include "platform/vcl/FindFiles.h"
#include "platform/vcl/IniFiles.h"
#include "platform/vcl/SysUtils.h"

namespace {

enum class Kind { File, Folder };

const std::pair<const char*, Kind> kRemovalList[] = {
    {"plugin\\orlfilter2.ax", Kind::File},   {"plugin\\wavdest.ax", Kind::File},
    {"plugin\\picture01.bmp", Kind::File},   {"plugin\\picture02.bmp", Kind::File},
    {"plugin\\editor.dll", Kind::File},      {"plugin\\effects.dll", Kind::File},
    {"plugin\\karimport.dll", Kind::File},   {"plugin\\logo.dll", Kind::File},
    {"plugin\\opendlg.dll", Kind::File},     {"plugin\\opendlga.dll", Kind::File},
    {"plugin\\transitions.dll", Kind::File}, {"plugin", Kind::Folder},
    {"videoclips", Kind::Folder},            {"projects", Kind::Folder},
    {"sources\\audio", Kind::Folder},        {"sources\\logo", Kind::Folder},
    {"sources\\lyrics", Kind::Folder},       {"sources\\video", Kind::Folder},
    {"sources", Kind::Folder},               {"UnzDll.dll", Kind::File},
    {"orlisto.cfg", Kind::File},             {"orlisto.chm", Kind::File},
    {"orlisto.exe", Kind::File},             {"orlisto.nfo", Kind::File},
    {"orlinst.ilb", Kind::File},             {"license.txt", Kind::File},
    {"readme.txt", Kind::File},              {"release.txt", Kind::File},
};

}  // namespace

void TForm1::UninstallProduct()
{
    sys::FileSystem& files = *Sys().files;
    Btn1->SetVisible(false);

    const std::string recordPath = ExtractFileDir(ProgramFolder) + "\\orlisto.cfg";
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

    // The plug-ins are unregistered where the record says they are, not
    // where the destination field's default points.
    DPath->SetText(ExtractFileDir(installed));
    RegisterPlugins(false);
    AssociateProjectFiles(false);
    RegisterUninstall(false);

    // A loaded library's file cannot be deleted on Windows, and the copy in
    // the installation directory is the one this program has loaded.
    Zip->Unload();

    for (const auto& [name, kind] : kRemovalList) {
        const std::string path = installed + name;
        if (kind == Kind::Folder) {
            files.RemoveDir(path);
        } else {
            files.SetAttributes(path, 0);
            files.Delete(path);
        }
    }
    files.RemoveDir(installed);

    DeletePlainFiles(files, StartMenuFolder);
    files.RemoveDir(StartMenuFolder);

    StartSelfRemoval();
    Close();
}
