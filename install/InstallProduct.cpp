// The install sequence: folder tree, payload containers, final names,
// registrations, copies, shortcuts and the installation record. A failed
// install takes back what it did and nothing else (InstallJournal).
#include "shell/Unit1.h"

#include "cipher/EncipheredTexts.h"
#include "cipher/ttmp.h"
#include "container/ContainerFormat.h"
#include "install/ContainerPipeline.h"
#include "install/InstallJournal.h"
#include "install/Registration.h"

#include <istream>
#include <iterator>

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

// The product's folder tree below the destination, parents first.
std::vector<std::string> ProductFolders(const std::string& destination)
{
    std::vector<std::string> folders = {destination};
    for (const char* folder : {"\\plugin", "\\videoclips", "\\projects", "\\sources", "\\sources\\audio",
                               "\\sources\\logo", "\\sources\\lyrics", "\\sources\\video"})
        folders.push_back(destination + folder);
    return folders;
}

// A file's bytes; nothing when it cannot be read.
std::optional<std::string> Bytes(sys::FileSystem& files, const std::string& path)
{
    auto in = files.OpenRead(path);
    if (!in)
        return std::nullopt;
    std::string bytes(std::istreambuf_iterator<char>(*in), {});
    return in->bad() ? std::nullopt : std::optional(bytes);
}

// The size of the files that are there, in KiB, rounded up.
uint32_t SizeInKiB(sys::FileSystem& files, const std::vector<std::string>& paths)
{
    uint64_t bytes = 0;
    for (const std::string& path : paths)
        for (const sys::FoundFile& file : files.List(path))
            bytes += file.size;
    return static_cast<uint32_t>((bytes + 1023) / 1024);
}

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
    InstallJournal journal(files);

    // The work folder is none of the product's: closing the window removes it.
    if (!MakeDirectory(WorkFolder))
        return;
    for (const std::string& folder : ProductFolders(destination)) {
        const bool existed = files.DirectoryExists(folder);
        if (!MakeDirectory(folder)) {
            journal.Undo();
            return;
        }
        if (!existed)
            journal.MadeFolder(folder);
    }

    PageNumber = 6;
    Btn1->SetVisible(false);
    ShowPage();

    try {
        Zip->Password = Deciphering->DecipherText(EncArchivePassword);
        Zip->TempDir = WorkFolder;
        Zip->ExtrBaseDir = WorkFolder;
        Zip->ExtrOptions.insert(TExtrOption::ExtrOverWrite);
        Zip->List();
        if (Zip->Count() <= 0) {
            ShowError("INTERNAL ERROR E03");
            journal.Undo();
            return;
        }

        if (!files.DirectoryExists(StartMenuFolder) && files.MakeDir(StartMenuFolder))
            journal.MadeFolder(StartMenuFolder);
        // One step for each container and each copy.
        Progress->SetMaxValue(static_cast<int>(kContainerBaseNames.size() + std::size(kCopies)));
        Progress->SetProgress(0);

        bool success = true;
        {
            ContainerPipeline containers(*Zip, *Deciphering, Sys(), journal, WorkFolder, destination + "\\xxx.tmp",
                                         {kContainerBaseNames.begin(), kContainerBaseNames.end()});
            for (const std::string_view name : kContainerBaseNames)
                if (success)
                    success = UnpackContainer(containers, std::string(name));
        }

        if (success) {
            // The final names replace an earlier install's files, whatever their attributes.
            for (const auto& [unpacked, final] : kFinalNames) {
                files.SetAttributes(destination + final, 0);
                files.Delete(destination + final);
                if (files.Move(destination + unpacked, destination + final)) {
                    journal.Renamed(destination + unpacked, destination + final);
                } else {
                    ShowError("The file " + destination + final + " cannot be replaced.");
                    success = false;
                    break;
                }
            }
        }
        if (success) {
            journal.Did([this] { RegisterPlugins(false); });
            RegisterPlugins(true);
            journal.Did(ProjectFileAssociationRestorer(*Sys().registry));
            AssociateProjectFiles(true);

            for (const char* name : kCopies) {
                Progress->AddProgress(1);
                success = success && CopyIntoDestination(journal, ProgramFolder + name, destination + "\\" + name);
            }
        }
        if (success) {
            for (const Shortcut& shortcut : kShortcuts) {
                const std::string link = StartMenuFolder + shortcut.name + ".LNK";
                const std::optional<std::string> before = Bytes(files, link);
                MakeShortcut(shortcut.target, shortcut.name, shortcut.arguments);
                if (files.FileExists(link) && Bytes(files, link) != before)
                    journal.WroteFile(link);
            }
            WriteInstallRecord();
            journal.Did([this] { RegisterUninstall(false); });
            RegisterUninstall(true, SizeInKiB(files, journal.Files()));
            PageNumber = 7;
            ShowPage();
            return;
        }
    } catch (const std::exception& error) {
        Application().ShowException(error);
    }
    journal.Undo();
    ShowError(Deciphering->DecipherText(EncInstallFailureMessage));
}

bool TForm1::CopyIntoDestination(InstallJournal& journal, const std::string& source, const std::string& target)
{
    sys::FileSystem& files = *Sys().files;
    const bool existed = files.Exists(target);
    if (Zip->CopyFile(source, target) == 0) {
        journal.WroteFile(target);
        return true;
    }
    if (!existed && files.Exists(target))
        journal.WroteFile(target);  // what the failed copy left
    // A setup program started from the destination itself has its files there already.
    if (const auto bytes = Bytes(files, source); bytes && bytes == Bytes(files, target))
        return true;
    ShowError(files.FileExists(source) ? "The file " + target + " cannot be written."
                                       : "The file " + source + " cannot be found.");
    return false;
}
