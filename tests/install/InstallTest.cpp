#include "install/InstallFixture.h"
#include "install/PrivateFolder.h"
#include "support/Forwarding.h"

#include "platform/vcl/FindFiles.h"
#include "platform/vcl/IniFiles.h"
#include "platform/winformats/ShellLinkFile.h"

#include <chrono>
#include <fstream>
#include <map>
#include <mutex>
#include <numeric>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

std::string HostFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

using Install = InstallFixture;

TEST_F(Install, SampleDistributionInstallsTheWholeProduct)
{
    destination = "C:\\Program Files\\Orlisto Video";
    InstallSample();
    EXPECT_TRUE(world.view.messages.empty()) << world.MessageTexts()[0];
    EXPECT_EQ(form->PageNumber, 7);
    EXPECT_TRUE(form->MPanel7->Visible());
    EXPECT_FALSE(form->Btn1->Visible());

    // Every product file at its place, as the product folder holds it, under its final name.
    const std::map<std::string, std::string> renamed = {
        {"orlistot.exe", "orlisto.exe"}, {"orlisto_cfg.cfg", "orlisto.cfg"}, {"orlisto_chm.chm", "orlisto.chm"}};
    for (const ManifestEntry& entry : SampleManifest()) {
        const std::string name = renamed.count(entry.targetName) ? renamed.at(entry.targetName) : entry.targetName;
        const std::string relative = entry.kind == 3 ? "plugin\\" + name : name;
        ASSERT_TRUE(Exists(relative)) << relative;
        if (name != "orlisto.cfg") {
            EXPECT_EQ(Read(relative), HostFile(entry.productFile)) << relative;
        }
    }
    for (const char* folder : {"plugin", "videoclips", "projects", "sources", "sources\\audio", "sources\\logo",
                               "sources\\lyrics", "sources\\video"})
        EXPECT_TRUE(files.DirectoryExists(destination + "\\" + folder)) << folder;
    for (const char* name : {"setup.exe", "orlinst.ilb", "UnzDll.dll"})
        EXPECT_EQ(Read(name), HostFile(BuiltDistributionFile(name))) << name;
    for (const char* gone : {"xxx.tmp", "orlistot.exe", "orlisto_cfg.cfg", "orlisto_chm.chm"})
        EXPECT_FALSE(Exists(gone)) << gone;
    EXPECT_TRUE(FindFiles(files, form->WorkFolder + "*.*", kPlainFiles).empty());

    // The gauge went through every step, the copies after the containers.
    std::vector<int> steps(21);
    std::iota(steps.begin(), steps.end(), 0);
    EXPECT_EQ(world.view.gaugePositions, steps);
    EXPECT_EQ(form->Progress->PercentDone(), 100);

    // The record holds the destination, and the product's own settings stay.
    TIniFile record(files, destination + "\\orlisto.cfg");
    EXPECT_EQ(record.ReadString("Common", "Install", ""), destination + "\\");
    const std::string shipped = HostFile(fs::path(ORLISTO_PRODUCT_FILES) / "orlisto_cfg.cfg");
    const std::string installed = Read("orlisto.cfg");
    EXPECT_GT(installed.size(), shipped.size());
    EXPECT_NE(installed.find("[Editor]"), std::string::npos);

    // The file type, quoted program path included.
    for (const auto& [key, value] : ProjectFileAssociation(destination + "\\orlisto.exe")) {
        const auto read = ClassesValue(key);
        ASSERT_TRUE(read) << key;
        EXPECT_EQ(read->data, value) << key;
    }

    // Listed with the installed programs, to be removed from there.
    const auto entry = [this](const char* name) {
        const auto value = world.services().registry->ReadValue(sys::RootKey::LocalMachine, kUninstallEntry, name);
        return value ? value->data : "(none)";
    };
    const std::string dword1("\x01\0\0\0", 4);
    EXPECT_EQ(entry("DisplayName"), "Orlisto");
    EXPECT_EQ(entry("DisplayVersion"), "1.0.1");
    EXPECT_EQ(entry("DisplayIcon"), destination + "\\orlisto.exe,0");
    EXPECT_EQ(entry("InstallLocation"), destination + "\\");
    EXPECT_EQ(entry("UninstallString"), "\"" + destination + "\\setup.exe\" /u");
    EXPECT_EQ(entry("NoModify"), dword1);
    EXPECT_EQ(entry("NoRepair"), dword1);
    // The files installed, in KiB: the sample's are small, setup.exe is not.
    const std::string size = entry("EstimatedSize");
    ASSERT_EQ(size.size(), 4u);
    const uint32_t kib = static_cast<unsigned char>(size[0]) | static_cast<unsigned char>(size[1]) << 8 |
                         static_cast<unsigned char>(size[2]) << 16 | static_cast<unsigned char>(size[3]) << 24;
    EXPECT_GE(kib, fs::file_size(BuiltDistributionFile("setup.exe")) / 1024);

    // Both plug-ins registered themselves.
    for (const char* clsid : {"{6F726C69-7374-6F00-0000-000000000002}", "{6F726C69-7374-6F00-0000-0000000000D5}"})
        EXPECT_TRUE(ClassesValue(std::string("CLSID\\") + clsid + "\\InprocServer32")) << clsid;

    // Five links, read back from their bytes.
    struct Link {
        const char* name;
        const char* target;
        const char* arguments;
    };
    const Link links[] = {{"Orlisto", "orlisto.exe", ""},
                          {"Help", "orlisto.chm", ""},
                          {"Release notes", "release.txt", ""},
                          {"Readme", "readme.txt", ""},
                          {"Uninstall", "setup.exe", "/u"}};
    EXPECT_EQ(FindFiles(files, form->StartMenuFolder + "*.*", kPlainFiles).size(), std::size(links));
    for (const Link& link : links) {
        const auto data = sys::winformats::ReadShellLink(world.ReadFile(form->StartMenuFolder + link.name + ".LNK"));
        ASSERT_TRUE(data) << link.name;
        const std::string target = destination + "\\" + link.target;
        EXPECT_EQ(data->path, target);
        EXPECT_EQ(data->description, link.name);
        EXPECT_EQ(data->arguments, link.arguments);
        EXPECT_EQ(data->iconLocation, target);
        EXPECT_EQ(data->iconIndex, 0);
        EXPECT_EQ(data->workingDirectory, destination + "\\");
    }
}

// What another program put into the temp folder, a link of the old work
// folder's name to a folder of documents among it, is never used, emptied or
// followed: each install unpacks into a folder it makes new, and closing
// removes that folder with what the install put there, and nothing else.
TEST_F(Install, AWorkFolderFoundInTheTempFolderIsNeverUsed)
{
    const std::string temp = world.services().system->TempPath();
    ASSERT_TRUE(files.MakeDir("C:\\Documents"));
    for (int i = 1; i <= 7; ++i)
        world.WriteFile("C:\\Documents\\letter" + std::to_string(i) + ".txt", "mine");
    std::error_code ec;
    std::filesystem::create_directory_symlink(world.Host("C:\\Documents"), world.Host(temp + "orlinst"), ec);
    if (ec)
        GTEST_SKIP() << "no links here: " << ec.message();
    ASSERT_TRUE(files.MakeDir(temp + "orlinst-1"));
    world.WriteFile(temp + "orlinst-1\\license.cry", "another program's");

    InstallSample();
    ASSERT_EQ(form->PageNumber, 7);
    EXPECT_EQ(form->WorkFolder.rfind(WorkFoldersParent(world.services()) + "orlinst-", 0), 0u) << form->WorkFolder;
    EXPECT_NE(form->WorkFolder, temp + "orlinst-1\\");
    form->LMDMMButton2->Click();
    EXPECT_FALSE(files.Exists(form->WorkFolder));
    for (int i = 1; i <= 7; ++i)
        EXPECT_EQ(world.ReadFile("C:\\Documents\\letter" + std::to_string(i) + ".txt"), "mine") << i;
    EXPECT_EQ(world.ReadFile(temp + "orlinst-1\\license.cry"), "another program's");
    EXPECT_TRUE(std::filesystem::is_symlink(world.Host(temp + "orlinst")));
}

TEST_F(Install, SecondInstallReplacesTheFirst)
{
    InstallSample();
    world.WriteFile(destination + "\\orlisto.exe", "old program");
    world.WriteFile(destination + "\\orlisto.chm", "old help");
    TForm1* first = form;
    first->LMDMMButton2->Click();

    WalkToReadyPage();
    form->Btn1->Click();
    EXPECT_EQ(form->PageNumber, 7);
    EXPECT_EQ(Read("orlisto.exe"), HostFile(fs::path(ORLISTO_PRODUCT_FILES) / "orlistot.exe"));
    EXPECT_EQ(Read("orlisto.chm"), HostFile(fs::path(ORLISTO_PRODUCT_FILES) / "orlisto_chm.chm"));
    const std::string record = Read("orlisto.cfg");
    EXPECT_EQ(record.find("Install="), record.rfind("Install="));
    EXPECT_TRUE(world.view.messages.empty());
}

// An earlier uninstall had a plug-in in use deleted at the next start of
// Windows; an install into the same folder takes its own files out of that
// list, and another program's deletions stay queued.
TEST_F(Install, TakesItsFilesOutOfTheDeletionsAtTheNextStart)
{
    const char* session = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";
    sys::Registry& registry = *world.services().registry;
    const auto pending = [&] {
        return registry.ReadValue(sys::RootKey::LocalMachine, session, "PendingFileRenameOperations")
            .value_or(sys::RegValue{})
            .data;
    };
    const std::string before = pending();
    ASSERT_TRUE(files.MakeDir("C:\\Other"));
    world.WriteFile("C:\\Other\\old.txt", "another program's");
    ASSERT_TRUE(files.DeleteAtRestart(destination + "\\PLUGIN\\wavdest.ax"));
    ASSERT_TRUE(files.DeleteAtRestart("C:\\Other\\old.txt"));
    ASSERT_TRUE(files.DeleteAtRestart(destination + "\\plugin"));
    InstallSample();
    ASSERT_EQ(form->PageNumber, 7);
    const std::string after = pending();
    EXPECT_EQ(after.find(destination), std::string::npos);
    EXPECT_NE(after.find("C:\\Other\\old.txt"), std::string::npos);
    EXPECT_TRUE(files.CancelDeleteAtRestart({"C:\\Other\\old.txt"}));
    EXPECT_EQ(pending(), before);
    files.Delete("C:\\Other\\old.txt");
    files.RemoveDir("C:\\Other");
}

TEST_F(Install, FromTheDestinationItselfKeepsTheSetupFiles)
{
    destination = "C:\\dist";
    InstallSample();
    EXPECT_EQ(form->PageNumber, 7);
    for (const char* name : {"setup.exe", "orlinst.ilb", "UnzDll.dll"})
        EXPECT_EQ(Read(name), HostFile(BuiltDistributionFile(name))) << name;
}

// Copies from a CD keep its read-only attribute unless told otherwise: the
// installed ones are normal, so that the uninstall and a later install can
// delete and replace them.
TEST_F(Install, FromReadOnlyMediaTheCopiesAreNormalFiles)
{
    world.PutSampleDistribution();
    for (const char* name : {"setup.exe", "orlinst.ilb", "UnzDll.dll"})
        ASSERT_TRUE(files.SetAttributes(std::string("C:\\dist\\") + name, sys::kAttrReadOnly));
    WalkToReadyPage();
    form->Btn1->Click();
    ASSERT_EQ(form->PageNumber, 7);
    for (const char* name : {"setup.exe", "orlinst.ilb", "UnzDll.dll"}) {
        EXPECT_EQ(files.GetAttributes(destination + "\\" + name) & sys::kAttrReadOnly, 0u) << name;
        EXPECT_EQ(Read(name), HostFile(BuiltDistributionFile(name))) << name;
    }
}

// The project file type another program had comes back with the uninstall,
// also over an install made twice; its other values and keys stay throughout.
TEST_F(Install, AnotherProgramsFileTypeComesBackWithTheUninstall)
{
    sys::Registry& registry = *world.services().registry;
    const auto root = sys::RootKey::ClassesRoot;
    ASSERT_TRUE(registry.OpenKey(root, ".orl\\OpenWithProgids", true, sys::RegAccess::AllAccess));
    ASSERT_TRUE(registry.WriteString(root, ".orl", "", "Other.Video"));
    ASSERT_TRUE(registry.WriteString(root, ".orl", "Content Type", "video/x-orl"));
    const auto before = registry.Values(root, ".orl");
    for (int install = 0; install < 2; ++install) {
        InstallSample();
        ASSERT_EQ(form->PageNumber, 7);
        EXPECT_EQ(ClassesValue(".orl")->data, "Orlisto.Project");
        form->LMDMMButton2->Click();
    }
    world.Restart({destination + "\\setup.exe", "/u"});
    form = world.Start();
    form->Btn1->Click();
    EXPECT_TRUE(world.view.messages.empty());
    EXPECT_EQ(registry.Values(root, ".orl"), before);
    EXPECT_TRUE(registry.OpenKey(root, ".orl\\OpenWithProgids", false, sys::RegAccess::Read));
    EXPECT_FALSE(registry.OpenKey(root, "Orlisto.Project", false, sys::RegAccess::Read));
    registry.DeleteKey(root, ".orl");
    for (int i = 0; i < 300 && files.Exists(destination); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

class NoProgramsFolder : public ForwardingSystem {
public:
    using ForwardingSystem::ForwardingSystem;
    std::optional<std::string> SpecialFolder(int) override { return std::nullopt; }
};

// Without a Programs folder the shell names, no shortcut is made anywhere:
// never in the installation directory, whose top the uninstall would empty.
TEST_F(Install, WithoutAProgramsFolderNoShortcutIsMadeAndTheUserIsTold)
{
    destination = "C:\\Orlisto";
    NoProgramsFolder system(*world.services().system);
    world.services().system = &system;
    InstallSample();
    EXPECT_EQ(form->PageNumber, 7);
    EXPECT_EQ(world.MessageTexts(), std::vector<std::string>{"Windows does not name a Start menu folder for "
                                                             "programs, so Orlisto is installed without shortcuts."});
    EXPECT_TRUE(FindFiles(files, destination + "\\*.LNK", kPlainFiles).empty());
    EXPECT_TRUE(world.FilesNamedLike(".LNK").empty());

    form->LMDMMButton2->Click();
    world.view.messages.clear();
    world.Restart({destination + "\\setup.exe", "/u"});
    NoProgramsFolder uninstallSystem(*world.services().system);
    world.services().system = &uninstallSystem;
    form = world.Start();
    form->Btn1->Click();
    EXPECT_TRUE(world.view.messages.empty());
    for (int i = 0; i < 300 && files.Exists(destination); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(files.Exists(destination));
}

// A disk that notes a temporary file created again before the unpacking
// that holds it has deleted it. Reading it back is slow, so that the next
// container is deciphered and waiting long before.
class TempFileWatch : public ForwardingFileSystem {
public:
    using ForwardingFileSystem::ForwardingFileSystem;
    std::unique_ptr<std::ostream> OpenWrite(const std::string& path) override
    {
        if (path.ends_with("\\xxx.tmp")) {
            const std::lock_guard lock(mutex_);
            overlapped_ = overlapped_ || held_;
            held_ = true;
        }
        return ForwardingFileSystem::OpenWrite(path);
    }
    std::unique_ptr<std::istream> OpenRead(const std::string& path) override
    {
        if (path.ends_with("\\xxx.tmp"))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return ForwardingFileSystem::OpenRead(path);
    }
    bool Delete(const std::string& path) override
    {
        if (path.ends_with("\\xxx.tmp")) {
            const std::lock_guard lock(mutex_);
            held_ = false;
        }
        return ForwardingFileSystem::Delete(path);
    }
    bool Overlapped()
    {
        const std::lock_guard lock(mutex_);
        return overlapped_;
    }

private:
    std::mutex mutex_;
    bool held_ = false;
    bool overlapped_ = false;
};

// Containers decipher side by side, but one temporary file serves them all:
// each creates it only once the one before has deleted it.
TEST_F(Install, ContainersTakeTheTemporaryFileInTurn)
{
    TempFileWatch watch(*world.services().files);
    world.services().files = &watch;
    InstallSample();
    EXPECT_TRUE(world.view.messages.empty()) << world.MessageTexts()[0];
    EXPECT_EQ(form->PageNumber, 7);
    EXPECT_FALSE(watch.Overlapped());
    EXPECT_EQ(Read("orlisto.exe"), HostFile(fs::path(ORLISTO_PRODUCT_FILES) / "orlistot.exe"));
}

}  // namespace
