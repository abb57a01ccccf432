// The install sequence: folder tree, payload containers, final names,
// registrations, copies, shortcuts and the installation record.
#include "shell/Unit1.h"

#include "cipher/EncipheredTexts.h"
#include "cipher/ttmp.h"
#include "install/ContainerFormat.h"

namespace {

const std::pair<const char*, const char*> kFinalNames[] = {
    {"\\orlistot.exe", "\\orlisto.exe"},
    {"\\orlisto_cfg.cfg", "\\orlisto.cfg"},
    {"\\orlisto_chm.chm", "\\orlisto.chm"},
};

const char* const kCopies[] = {"setup.exe", "orlinst.ilb", "UnzDll.dll"};

struct Shortcut {
    const char* target;
    const char* name;
    const char* arguments;
};
const Shortcut kShortcuts[] = {
    {"orlisto.exe", "Orlisto", ""},
    {"orlisto.chm", "Help", ""},
    {"release.txt", "Release notes", ""},
    {"readme.txt", "Readme", ""},
    {"setup.exe", "Uninstall", "/u"},
};

}  // namespace

bool TForm1::MakeDirectory(const std::string& path)
{
    Sys().files->MakeDir(path);
    if (Sys().files->DirectoryExists(path))
        return true;
    ShowError("Can't create directory!");
    return false;
}

void TForm1::InstallProduct()
{
    sys::FileSystem& files = *Sys().files;
    const std::string destination = DPath->Text();
    const std::string folders[] = {WorkFolder,
                                   destination,
                                   destination + "\\plugin",
                                   destination + "\\videoclips",
                                   destination + "\\projects",
                                   destination + "\\sources",
                                   destination + "\\sources\\audio",
                                   destination + "\\sources\\logo",
                                   destination + "\\sources\\lyrics",
                                   destination + "\\sources\\video"};
    for (const std::string& folder : folders)
        if (!MakeDirectory(folder))
            return;

    PageNumber = 6;
    Btn1->SetVisible(false);
    ShowPage();

    Zip->Password = Deciphering->DecipherText(EncArchivePassword);
    Zip->TempDir = WorkFolder;
    Zip->ExtrBaseDir = WorkFolder;
    Zip->ExtrOptions.insert(TExtrOption::ExtrOverWrite);
    Zip->List();
    if (Zip->Count() <= 0) {
        ShowError("INTERNAL ERROR E03");
        return;
    }

    files.MakeDir(StartMenuFolder);
    // One step for each container and each copy.
    Progress->SetMaxValue(static_cast<int>(kContainerBaseNames.size() + std::size(kCopies)));
    Progress->SetProgress(0);

    bool success = true;
    for (size_t i = 0; success && i < kContainerBaseNames.size(); ++i) {
        const bool last = i + 1 == kContainerBaseNames.size();
        success = UnpackContainer(std::string(kContainerBaseNames[i]),
                                  last ? std::string() : std::string(kContainerBaseNames[i + 1]));
    }

    for (const auto& [unpacked, final] : kFinalNames) {
        files.Delete(destination + final);
        files.Move(destination + unpacked, destination + final);
    }
    RegisterPlugins(true);
    AssociateProjectFiles(true);

    if (success) {
        for (const char* name : kCopies) {
            Progress->AddProgress(1);
            Zip->CopyFile(ProgramFolder + name, destination + "\\" + name);
        }
        for (const Shortcut& shortcut : kShortcuts)
            MakeShortcut(shortcut.target, shortcut.name, shortcut.arguments);
        WriteInstallRecord();
        PageNumber = 7;
        ShowPage();
        return;
    }

    sys::DeletePlainFiles(files, destination + "\\");
    ShowError(Deciphering->DecipherText(EncInstallFailureMessage));
}
