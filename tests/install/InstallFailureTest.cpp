#include "install/Destination.h"
#include "install/FaultyDisk.h"
#include "install/InstallFixture.h"
#include "install/Installation.h"
#include "install/InterruptedInstall.h"
#include "install/JournalText.h"
#include "install/PrivateFolder.h"
#include "support/Forwarding.h"
#include "support/Process.h"

#include "platform/util/AsciiCase.h"
#include "platform/util/Wildcard.h"
#include "platform/vcl/FindFiles.h"
#include "platform/vcl/IniFiles.h"

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>

namespace {

namespace fs = std::filesystem;

using InstallFailure = InstallFixture;

const std::string kDigestFailure = SampleSecrets().digestFailureMessage;
const std::string kInstallFailure = SampleSecrets().installFailureMessage;

std::vector<HeadlessView::Message> Errors(const std::vector<std::string>& texts)
{
    std::vector<HeadlessView::Message> messages;
    for (const std::string& text : texts)
        messages.push_back({MessageKind::Error, "Orlisto - setup", text});
    return messages;
}

std::string HostFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void FlipByte(std::string& bytes, size_t at)
{
    bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
}

// The sample archive with one container damaged.
std::string ArchiveDamagedAt(const std::string& baseName)
{
    return ArchiveOf(SampleContainers([&baseName](const std::string& base, std::string& bytes) {
        if (base == baseName)
            FlipByte(bytes, bytes.size() / 2);
    }));
}

// The install left nothing of its own where it could have written.
void ExpectNothingOfTheInstallLeft(Installer& run)
{
    EXPECT_EQ(run.form->PageNumber, 6);
    EXPECT_FALSE(run.form->Btn1->Visible());
    EXPECT_FALSE(run.files.Exists(run.destination));
    EXPECT_FALSE(run.files.Exists(run.form->StartMenuFolder));
    EXPECT_TRUE(FindFiles(run.files, run.form->WorkFolder + "*.cry", kPlainFiles).empty());
    for (const auto& [key, value] : InstallKeys(*run.world.services().registry))
        EXPECT_FALSE(value) << key;
}

// A destination Windows would not take as typed, or one that would not fit,
// is refused with a message before anything is written, the wizard on the
// ready page for another try.
TEST(InstallRefusal, DestinationsThatCannotBeUsedAsTyped)
{
    const std::string full =
        "Please give the destination directory as a full path with a drive letter, "
        "for example C:\\Program Files\\Orlisto.";
    const std::string characters =
        "A folder name cannot contain any of the characters < > : \" / | ? *. "
        "Please choose another destination directory.";
    const std::string ending =
        "A folder name cannot end in a dot or a blank. Please choose another "
        "destination directory.";
    const auto device = [](const std::string& name) {
        return "Windows keeps the name " + name +
               " for a device: it cannot name a folder. Please choose another "
               "destination directory.";
    };
    const std::string longest = "C:\\" + std::string(kMostDestinationLength - 3, 'L');
    const std::pair<std::string, std::string> cases[] = {
        {"Orlisto", full},
        {"Programs\\Orlisto", full},
        {"\\Apps", full},
        {"C:Orlisto", full},
        {"\\\\server\\share\\Orlisto", full},
        {" ", full},
        {"C:\\", "Please choose a folder for Orlisto, not the whole drive C:."},
        {"C:", full},
        {"C:\\Video <new>", characters},
        {"C:\\Video|Orlisto", characters},
        {"C:\\Video\\Orlisto?", characters},
        {"C:\\Video\\a:b", characters},
        {"C:\\Video/Orlisto", characters},
        {"C:\\Video\\Orl\x01sto", characters},
        {"C:\\CON\\Orlisto", device("CON")},
        {"C:\\Video\\nul.txt", device("nul.txt")},
        {"C:\\Video\\Com1", device("Com1")},
        {"C:\\Video\\LPT9 .x\\Orlisto", device("LPT9 .x")},
        {"C:\\Orlisto.", ending},
        {"C:\\Orlisto \\Video", ending},
        {longest + "L", "The destination directory is too long: it may have at most " +
                            std::to_string(kMostDestinationLength) + " characters."},
    };
    for (const auto& [destination, told] : cases) {
        SCOPED_TRACE(destination);
        Installer run;
        run.destination = destination;
        run.world.PutSampleDistribution();
        const std::string registryBefore = RegistryDump(*run.world.services().registry);
        const auto driveBefore = Tree(run.world, run.files, "C:\\Program Files");
        run.WalkToReadyPage();
        run.form->Btn1->Click();
        EXPECT_EQ(run.world.view.messages,
                  (std::vector<HeadlessView::Message>{{MessageKind::Information, "Orlisto - setup", told}}));
        EXPECT_EQ(run.form->PageNumber, 5);
        EXPECT_TRUE(run.form->Btn1->Visible());
        EXPECT_TRUE(run.files.List(WorkFoldersParent(run.world.services()) + "orlinst*").empty());
        EXPECT_FALSE(run.files.Exists(run.form->StartMenuFolder));
        EXPECT_EQ(RegistryDump(*run.world.services().registry), registryBefore);
        EXPECT_EQ(Tree(run.world, run.files, "C:\\Program Files"), driveBefore);
        // Listed, not asked for by name: Windows answers for "C:\CON" as the device.
        std::vector<std::string> topFolders;
        for (const sys::FoundFile& found : FindFiles(run.files, "C:\\*", sys::kAttrDirectory))
            topFolders.push_back(found.name);
        for (const char* made : {"Orlisto", "Apps", "Video", "CON", "Orlisto.", "Programs"})
            EXPECT_FALSE(std::any_of(topFolders.begin(), topFolders.end(), [&](const std::string& name) {
                return util::EqualsIgnoringCase(name, made);
            })) << made;
    }
    // The longest that fits installs whole.
    Installer run;
    run.destination = longest;
    run.InstallSample();
    EXPECT_EQ(run.form->PageNumber, 7);
    EXPECT_TRUE(run.world.view.messages.empty()) << run.world.MessageTexts()[0];
}

// A running Orlisto's files cannot be replaced: the install says so before it
// writes anything, and goes ahead once Orlisto is closed.
TEST_F(InstallFailure, WhileOrlistoRunsTheInstallIsRefusedUntilItIsClosed)
{
    InstallSample();
    ASSERT_EQ(form->PageNumber, 7);
    form->LMDMMButton2->Click();
    world.view.messages.clear();
    const fs::path program = world.Host(destination + "\\orlisto.exe");
    fs::permissions(program, fs::perms::owner_exec, fs::perm_options::add);
    // Held before its window: the tests run without a display.
    auto orlisto = std::make_unique<Process>(program, std::vector<std::string>{}, std::map<std::string, std::string>{},
                                             "", Process::Start::Held);
    const auto before = Tree(world, files, destination);
    const std::string registryBefore = RegistryDump(*world.services().registry);

    WalkToReadyPage();
    form->Btn1->Click();
    EXPECT_EQ(world.view.messages,
              (std::vector<HeadlessView::Message>{{MessageKind::Information, "Orlisto - setup",
                                                   "Orlisto is running. Please close Orlisto, then click Install "
                                                   "again."}}));
    EXPECT_EQ(form->PageNumber, 5);
    EXPECT_TRUE(form->Btn1->Visible());
    EXPECT_EQ(Tree(world, files, destination), before);
    EXPECT_EQ(RegistryDump(*world.services().registry), registryBefore);

    orlisto.reset();
    world.view.messages.clear();
    form->Btn1->Click();
    EXPECT_EQ(form->PageNumber, 7);
    EXPECT_TRUE(world.view.messages.empty());
}

TEST_F(InstallFailure, MissingParentStopsOnTheReadyPage)
{
    destination = "C:\\No Such Folder\\Orlisto";
    InstallSample();
    EXPECT_EQ(world.view.messages, Errors({"Can't create directory!"}));
    EXPECT_EQ(form->PageNumber, 5);
    EXPECT_TRUE(form->MPanel5->Visible());
    EXPECT_TRUE(form->Btn1->Visible());
    EXPECT_EQ(form->WorkFolder, "");
    EXPECT_FALSE(files.Exists("C:\\No Such Folder"));

    // Once the parent exists, Next tries again and succeeds.
    ASSERT_TRUE(files.MakeDir("C:\\No Such Folder"));
    form->Btn1->Click();
    EXPECT_EQ(form->PageNumber, 7);
}

// A disk on which one folder of the tree cannot be made.
class FolderRefused : public ForwardingFileSystem {
public:
    using ForwardingFileSystem::ForwardingFileSystem;
    bool MakeDir(const std::string& path) override
    {
        return !path.ends_with("\\sources\\lyrics") && ForwardingFileSystem::MakeDir(path);
    }
};

TEST_F(InstallFailure, FolderThatCannotBeMadeTakesBackTheFoldersMadeBeforeIt)
{
    FolderRefused refusing(files);
    world.services().files = &refusing;
    InstallSample();
    EXPECT_EQ(world.view.messages, Errors({"Can't create directory!"}));
    EXPECT_EQ(form->PageNumber, 5);
    EXPECT_FALSE(files.Exists(destination));
}

TEST_F(InstallFailure, ArchiveWithoutMembersStopsOnTheProgressPage)
{
    InstallArchive(MakeZip({}));
    EXPECT_EQ(world.view.messages, Errors({"INTERNAL ERROR E03"}));
    ExpectNothingOfTheInstallLeft(*this);
}

TEST_F(InstallFailure, ArchiveThatVanishedSinceStartUpStops)
{
    world.PutSampleDistribution();
    WalkToReadyPage();
    fs::remove(world.Host("C:\\dist\\orlinst.ilb"));
    form->Btn1->Click();
    EXPECT_EQ(world.view.messages, Errors({"INTERNAL ERROR E03"}));
    EXPECT_EQ(form->PageNumber, 6);
}

// How much of a disk the sample install fills, up to its steps.
struct DiskUse {
    long long withSetup = 0;     // the containers and the copy of setup.exe
    long long beforeRecord = 0;  // and every copy
};

DiskUse SampleDiskUse()
{
    Installer run;
    FaultyDisk disk(run.files);
    run.world.services().files = &disk;
    DiskUse use;
    disk.beforeWrite = [&](const std::string& path) {
        if (path.ends_with("\\orlinst.ilb"))
            use.withSetup = disk.Used();
        else if (path.ends_with("\\orlisto.cfg"))
            use.beforeRecord = disk.Used();
    };
    run.InstallSample();
    EXPECT_EQ(run.form->PageNumber, 7);
    return use;
}

// What stands on the machine before an install that will fail.
enum class Before {
    Nothing,
    UsersFiles,      // the user's own files in the destination, one of a product file's name
    EarlierInstall,  // the product installed whole
    ReadOnlyMedia,   // the distribution's files without their write bit, as on a CD
};

const char* Describe(Before before)
{
    switch (before) {
    case Before::Nothing:
        return "nothing";
    case Before::UsersFiles:
        return "the user's files";
    case Before::EarlierInstall:
        return "an earlier install";
    case Before::ReadOnlyMedia:
        return "the distribution on read-only media";
    }
    return "";
}

// Puts what stands before into the run's world.
void Prepare(Installer& run, Before before)
{
    sys::FileSystem& files = run.files;
    switch (before) {
    case Before::Nothing:
        break;
    case Before::UsersFiles: {
        ASSERT_TRUE(files.MakeDir(run.destination));
        ASSERT_TRUE(files.MakeDir(run.destination + "\\notes"));
        const std::tuple<const char*, uint32_t, const char*> usersFiles[] = {
            {"Thesis draft.txt", 0, "Chapter one"},    {"budget.xls", sys::kAttrReadOnly, "1,2,3"},
            {"readme.md", sys::kAttrHidden, "# mine"}, {"desktop.ini", sys::kAttrSystem, "[.ShellInfo]"},
            {"notes\\todo.txt", 0, "buy milk"},        {"readme.txt", sys::kAttrReadOnly, "my own readme"}};
        for (const auto& [name, attributes, bytes] : usersFiles) {
            run.world.WriteFile(run.destination + "\\" + name, bytes);
            files.SetAttributes(run.destination + "\\" + name, attributes);
        }
        // Another program's file type, without a default value of its own.
        sys::Registry& registry = *run.world.services().registry;
        ASSERT_TRUE(
            registry.OpenKey(sys::RootKey::ClassesRoot, ".orl\\OpenWithProgids", true, sys::RegAccess::AllAccess));
        ASSERT_TRUE(registry.WriteString(sys::RootKey::ClassesRoot, ".orl", "Content Type", "video/x-orl"));
        break;
    }
    case Before::EarlierInstall:
        run.InstallSample();
        ASSERT_EQ(run.form->PageNumber, 7);
        run.form->LMDMMButton2->Click();
        run.world.view.messages.clear();
        break;
    case Before::ReadOnlyMedia:
        break;  // the distribution is made read-only once it is there
    }
}

// Everything an install could have touched, as it stands.
struct Machine {
    std::map<std::string, std::string> destination, startMenu, dist;
    std::string registry;
    bool operator==(const Machine&) const = default;
};

Machine MachineOf(Installer& run)
{
    const std::string startMenu = run.world.services().system->SpecialFolder(sys::kCsidlPrograms).value() + "\\Orlisto";
    return {Tree(run.world, run.files, run.destination), Tree(run.world, run.files, startMenu),
            Tree(run.world, run.files, "C:\\dist"), RegistryDump(*run.world.services().registry)};
}

// Runs the installed copy's uninstall, started as its shortcut starts it, to
// the end of its self-removal.
void UninstallWithTheInstalledCopy(Installer& run)
{
    run.world.Restart({run.destination + "\\setup.exe", "/u"});
    run.form = run.world.Start();
    ASSERT_EQ(run.form->PageNumber, 8);
    run.form->Btn1->Click();
    EXPECT_TRUE(run.world.view.messages.empty()) << run.world.MessageTexts()[0];
    for (int i = 0; i < 300 && run.files.Exists(run.destination + "\\setup.exe"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (int i = 0; i < 50 && run.files.Exists(run.destination); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

// The installed copy's uninstall leaves nothing of the product.
void ExpectTheUninstallLeavesNothing(Installer& run)
{
    UninstallWithTheInstalledCopy(run);
    EXPECT_FALSE(run.files.Exists(run.destination));
    EXPECT_FALSE(run.files.Exists(run.form->StartMenuFolder));
    EXPECT_EQ(RegistryDump(*run.world.services().registry), "");
}

// A failed install, wherever it failed, leaves the machine as it was: every
// file byte for byte with its attributes, the registry's keys and values, the
// shortcuts; an earlier install stays whole and its uninstall still leaves
// nothing.
TEST(FailedInstall, LeavesTheMachineAsItWas)
{
    const DiskUse use = SampleDiskUse();
    ASSERT_GT(use.withSetup, 0);
    struct Fault {
        const char* what;
        std::string archive;                   // empty: the sample archive
        std::function<void(FaultyDisk&)> arm;  // the disk's fault, if any
        std::string told;                      // the messages shown, joined by "|", with wildcards
        const char* heldOpen = nullptr;        // a file of the destination another program holds open
    };
    const Fault faults[] = {
        {"damaged first container", ArchiveDamagedAt("license"), {}, kDigestFailure + "|" + kInstallFailure},
        {"damaged middle container", ArchiveDamagedAt("editor"), {}, kDigestFailure + "|" + kInstallFailure},
        {"damaged last container", ArchiveDamagedAt("orlistot"), {}, kDigestFailure + "|" + kInstallFailure},
        {"wrong archive password",
         MakeZip({{"license.cry", SampleContainers()[0].second}}, "another password", ZipCipher::Aes256),
         {},
         "Cannot extract license.cry*|INTERNAL ERROR E01|" + kInstallFailure},
        {"disk full at the first extraction", "", [](FaultyDisk& disk) { disk.fillsAt = "\\~unzdll.tmp"; },
         "The file *\\orlinst-*\\license.cry cannot be written: the disk is full.|INTERNAL ERROR E01|" + kInstallFailure},
        {"disk full during the containers", "", [](FaultyDisk& disk) { disk.fillsAt = "\\plugin\\editor.dll"; },
         "The file *\\plugin\\editor.dll cannot be written: the disk is full.|" + kInstallFailure},
        {"disk full during the copies", "", [&use](FaultyDisk& disk) { disk.room = use.withSetup + 16; },
         "The file *\\orli* cannot be written: the disk is full.|" + kInstallFailure},
        {"disk full at the record", "", [&use](FaultyDisk& disk) { disk.room = use.beforeRecord + 16; },
         "Unable to write to *\\orlisto.cfg|" + kInstallFailure},
        {"a read error in a job", "", [](FaultyDisk& disk) { disk.readFailsFor = "\\plugin\\editor.dll"; },
         "The unpacked file *\\plugin\\editor.dll cannot be read.|" + kInstallFailure},
        {"out of memory in a job", "", [](FaultyDisk& disk) { disk.memoryRunsOutFor = "\\xxx.tmp"; },
         "There is not enough memory to unpack license.|" + kInstallFailure},
        {"a product file in use",
         "",
         {},
         "The file *\\readme.txt cannot be replaced: it is in use by another program.|" + kInstallFailure,
         "readme.txt"},
    };
    for (const Before before : {Before::Nothing, Before::UsersFiles, Before::EarlierInstall, Before::ReadOnlyMedia}) {
        for (const Fault& fault : faults) {
            SCOPED_TRACE(std::string(fault.what) + ", before it " + Describe(before));
            Installer run;
            run.destination = "C:\\Kim\\My Work";
            ASSERT_TRUE(run.files.MakeDir("C:\\Kim"));
            Prepare(run, before);
            if (fault.heldOpen != nullptr && !run.files.Exists(run.destination + "\\" + fault.heldOpen))
                continue;  // nothing there for another program to hold
            run.world.PutDistribution(fault.archive.empty() ? HostFile(BuiltDistributionFile("orlinst.ilb"))
                                                            : fault.archive);
            if (before == Before::ReadOnlyMedia) {
                for (const char* name : {"setup.exe", "orlinst.ilb", "UnzDll.dll"})
                    ASSERT_TRUE(run.files.SetAttributes(std::string("C:\\dist\\") + name, sys::kAttrReadOnly));
            }
            const Machine machineBefore = MachineOf(run);

            std::optional<FileHeldOpen> held;
            if (fault.heldOpen != nullptr)
                held.emplace(run.world.Host(run.destination + "\\" + fault.heldOpen));
            FaultyDisk disk(run.files);
            if (fault.arm)
                fault.arm(disk);
            run.world.services().files = &disk;
            run.WalkToReadyPage();
            run.form->Btn1->Click();
            run.world.services().files = &run.files;
            held.reset();

            std::string told;
            for (const std::string& text : run.world.MessageTexts())
                told += (told.empty() ? "" : "|") + text;
            EXPECT_TRUE(util::MatchesWildcard(told, fault.told)) << told;
            EXPECT_EQ(run.form->PageNumber, 6);
            EXPECT_FALSE(run.form->Btn1->Visible());
            EXPECT_TRUE(FindFiles(run.files, run.form->WorkFolder + "*.cry", kPlainFiles).empty());
            const Machine machineAfter = MachineOf(run);
            EXPECT_EQ(machineAfter.destination, machineBefore.destination);
            EXPECT_EQ(machineAfter.startMenu, machineBefore.startMenu);
            EXPECT_EQ(machineAfter.dist, machineBefore.dist);
            EXPECT_EQ(machineAfter.registry, machineBefore.registry);
            if (before == Before::EarlierInstall) {
                run.form->LMDMMButton2->Click();
                run.world.view.messages.clear();
                ExpectTheUninstallLeavesNothing(run);
            }
        }
    }
}

// A container that fails stops the later ones before they write anything.
TEST(InstallContainerFailure, LaterContainersWriteNoProductFile)
{
    const std::string other = SampleSecrets().containerPassphrase + "-other";
    const std::pair<std::string, std::function<void(std::string&)>> cases[] = {
        {"license", [](std::string& b) { FlipByte(b, b.size() / 2); }},
        {"editor", [](std::string& b) { FlipByte(b, b.size() - 3); }},
        {"karimport", [](std::string& b) { b.resize(b.size() / 2); }},
        {"readme",
         [other](std::string& b) { b = EncipherContainer(PlainContainer(0, "readme.txt", Md5Hex("x"), "x"), other); }},
        {"release",
         [](std::string& b) {
             b = EncipherContainer(PlainContainer(0, "release.txt", Md5Hex("y"), "x"),
                                   SampleSecrets().containerPassphrase);
         }},
        {"wavdest",
         [](std::string& b) { b = EncipherContainer(std::string("\x03\x0Awav", 5), SampleSecrets().containerPassphrase); }},
        {"picture01",
         [](std::string& b) {
             b = EncipherContainer(PlainContainer(0, "..\\..\\evil.txt", Md5Hex("evil"), "evil"),
                                   SampleSecrets().containerPassphrase);
         }},
    };
    for (const auto& [failing, damage] : cases) {
        SCOPED_TRACE(failing);
        Installer run;
        FaultyDisk disk(run.files);
        run.world.services().files = &disk;
        run.InstallArchive(ArchiveOf(SampleContainers([&](const std::string& base, std::string& bytes) {
            if (base == failing)
                damage(bytes);
        })));
        EXPECT_EQ(run.world.view.messages, Errors({kDigestFailure, kInstallFailure}));
        // The gauge stepped once per container tried, the failing one included.
        const auto& names = kContainerBaseNames;
        const auto turn = [&names](const std::string& base) {
            return static_cast<int>(std::find(names.begin(), names.end(), base) - names.begin());
        };
        EXPECT_EQ(run.form->Progress->Progress(), turn(failing) + 1);
        // The next container, already deciphering, opened no product file.
        for (const ManifestEntry& entry : SampleManifest()) {
            if (turn(entry.baseName) > turn(failing)) {
                for (const std::string& written : disk.Written())
                    EXPECT_FALSE(written.ends_with("\\" + entry.targetName)) << written;
            }
        }
        ExpectNothingOfTheInstallLeft(run);
        EXPECT_EQ(run.world.FilesNamedLike("evil"), std::vector<fs::path>());
    }
}

// Each container is extracted while the one before it is deciphered; what its
// extraction says is told in its own turn, and only if that turn comes.
TEST(InstallContainerFailure, MissingMemberIsToldInItsTurn)
{
    const std::string archive = "C:\\dist\\orlinst.ilb";
    struct Case {
        const char* what;
        std::string missing;
        std::string damaged;  // a container before the missing one, or none
        std::vector<std::string> messages;
        int gauge;
    } const cases[] = {
        {"first missing", "license", "",
         {"The archive " + archive + " holds no member named license.cry.", "INTERNAL ERROR E01", kInstallFailure}, 1},
        {"middle missing", "editor", "",
         {"The archive " + archive + " holds no member named editor.cry.", "INTERNAL ERROR E01", kInstallFailure}, 8},
        {"the one before it fails first", "editor", "picture02", {kDigestFailure, kInstallFailure}, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::pair<std::string, std::string>> containers =
            SampleContainers([&c](const std::string& base, std::string& bytes) {
                if (base == c.damaged)
                    FlipByte(bytes, bytes.size() / 2);
            });
        std::erase_if(containers, [&c](const auto& container) { return container.first == c.missing; });
        Installer run;
        run.InstallArchive(ArchiveOf(containers));
        EXPECT_EQ(run.world.view.messages, Errors(c.messages));
        EXPECT_EQ(run.form->Progress->Progress(), c.gauge);
        ExpectNothingOfTheInstallLeft(run);
    }
}

// A disk on which the digest check of one product file is slow: it reads the
// file only once the next container is deciphered and its header read, and a
// while later, so that the next one is ready to write its product file.
class SlowDigestCheck : public FaultyDisk {
public:
    SlowDigestCheck(sys::FileSystem& real, std::string checked) : FaultyDisk(real), checked_(checked) {}
    std::unique_ptr<std::istream> OpenRead(const std::string& path) override
    {
        if (path.ends_with("\\xxx.tmp")) {
            const std::lock_guard lock(mutex_);
            ++tempReads_;
            read_.notify_all();
        } else if (path.ends_with(checked_)) {
            std::unique_lock lock(mutex_);
            // Its own unpacking read the temporary file once; the next one's is the second.
            EXPECT_TRUE(read_.wait_for(lock, std::chrono::seconds(10), [this] { return tempReads_ >= 2; }));
            lock.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return FaultyDisk::OpenRead(path);
    }

private:
    const std::string checked_;
    std::mutex mutex_;
    std::condition_variable read_;
    int tempReads_ = 0;
};

// The next container deciphers while the one before checks its digest, but
// writes its product file only once that check has passed.
TEST(InstallContainerFailure, NextContainerWaitsForTheCheckBeforeItsTarget)
{
    Installer run;
    SlowDigestCheck slow(*run.world.services().files, "\\release.txt");
    run.world.services().files = &slow;
    run.InstallArchive(ArchiveOf(SampleContainers([](const std::string& base, std::string& bytes) {
        if (base == "release")
            bytes = EncipherContainer(PlainContainer(0, "release.txt", Md5Hex("y"), "x"),
                                      SampleSecrets().containerPassphrase);
    })));
    EXPECT_EQ(run.world.view.messages, Errors({kDigestFailure, kInstallFailure}));
    EXPECT_FALSE(slow.Written().contains(run.destination + "\\plugin\\orlfilter2.ax"));
    ExpectNothingOfTheInstallLeft(run);
}

// A registry that ends the process as a value is written under a key.
class KillingRegistry : public ForwardingRegistry {
public:
    KillingRegistry(sys::Registry& real, std::string key) : ForwardingRegistry(real), key_(std::move(key)) {}
    bool WriteString(sys::RootKey root, const std::string& path, const std::string& name,
                     const std::string& value) override
    {
        if (path == key_)
            KillThisProcess();
        return ForwardingRegistry::WriteString(root, path, name, value);
    }

private:
    const std::string key_;
};

// A setup program killed in the middle (the task manager, a power cut),
// before, during or after the registrations: the next start takes back what
// it did and says so, the machine is as it was, and then an install runs
// whole and its uninstall leaves nothing.
TEST(InterruptedInstall, TheNextStartTakesItBackAndSaysSo)
{
#ifdef _WIN32
    GTEST_SKIP() << "a death test's child runs the test anew on the one real machine; the click-through kills a "
                    "real setup.exe instead";
#endif
    struct Kill {
        const char* where;
        const char* beforeWriting;  // the end of the path whose writing kills, or
        const char* atKey;          // the key whose value's writing does
        Before before;
    };
    const Kill kills[] = {
        {"during the containers", "\\plugin\\picture01.bmp", nullptr, Before::Nothing},
        {"during the containers, over an earlier install", "\\plugin\\picture01.bmp", nullptr, Before::EarlierInstall},
        {"during the registrations", nullptr, "Orlisto.Project\\shell\\open\\command", Before::UsersFiles},
        {"after the registrations", "\\setup.exe", nullptr, Before::EarlierInstall},
        {"at the record", "\\orlisto.cfg", nullptr, Before::UsersFiles},
    };
    for (const Kill& kill : kills) {
        SCOPED_TRACE(kill.where);
        Installer run;
        ASSERT_TRUE(run.files.MakeDir("C:\\Kim"));
        run.destination = "C:\\Kim\\My Work";
        Prepare(run, kill.before);
        run.world.PutSampleDistribution();
        const Machine before = MachineOf(run);
        EXPECT_EXIT(
            {
                FaultyDisk disk(run.files);
                if (kill.beforeWriting != nullptr)
                    disk.beforeWrite = [&kill](const std::string& path) {
                        if (path.ends_with(kill.beforeWriting))
                            KillThisProcess();
                    };
                run.world.services().files = &disk;
                KillingRegistry registry(*run.world.services().registry, kill.atKey != nullptr ? kill.atKey : "");
                run.world.services().registry = &registry;
                run.WalkToReadyPage();
                run.form->Btn1->Click();
            },
            [](int) { return true; }, "");
        ASSERT_NE(MachineOf(run), before) << "the install was killed before it changed anything";

        run.world.Restart({"C:\\dist\\setup.exe"});
        run.form = run.world.Start();
        EXPECT_EQ(run.world.MessageTexts(),
                  std::vector<std::string>{"The last install of Orlisto was stopped before it had finished. Setup "
                                           "has now taken back everything that install had done."});
        const Machine after = MachineOf(run);
        EXPECT_EQ(after.destination, before.destination);
        EXPECT_EQ(after.startMenu, before.startMenu);
        EXPECT_EQ(after.registry, before.registry);

        run.form->LMDMMButton2->Click();
        run.world.view.messages.clear();
        run.WalkToReadyPage();
        run.form->Btn1->Click();
        ASSERT_EQ(run.form->PageNumber, 7);
        EXPECT_TRUE(run.world.view.messages.empty());
        run.form->LMDMMButton2->Click();
        if (kill.before == Before::EarlierInstall) {
            ExpectTheUninstallLeavesNothing(run);
        } else {
            // A whole install replaces a file of a product file's name, and
            // its uninstall removes the product's.
            UninstallWithTheInstalledCopy(run);
            const Machine uninstalled = MachineOf(run);
            auto replaced = before.destination;
            replaced.erase(run.destination + "\\readme.txt");
            EXPECT_EQ(uninstalled.destination, replaced);
            EXPECT_EQ(uninstalled.startMenu, before.startMenu);
            EXPECT_EQ(uninstalled.registry, before.registry);
        }
    }
}

// A journal that names what no install touches (a file of the system, a
// registry root, a library) or has a line that does not read: the program
// starts, says briefly what it ignored, obeys none of it, and takes back
// what lies within the install.
TEST(InterruptedInstall, AJournalIsObeyedOnlyWithinTheInstall)
{
    using Kind = JournalEntry::Kind;
    Installer run;
    sys::Registry& registry = *run.world.services().registry;
    ASSERT_TRUE(run.files.MakeDir("C:\\Orlisto"));
    run.world.WriteFile("C:\\Orlisto\\xxx.tmp", "the install's");
    run.world.WriteFile("C:\\windows\\x", "the system's");
    ASSERT_TRUE(registry.OpenKey(sys::RootKey::LocalMachine, "Software\\Kept", true, sys::RegAccess::AllAccess));
    const std::optional<std::string> journal = NewJournalFile(run.world.services());
    ASSERT_TRUE(journal);
    run.world.WriteFile(
        *journal, BoundsLine({"C:\\Orlisto", ""}) + JournalLine({.kind = Kind::File, .path = "C:\\Orlisto\\xxx.tmp"}) +
                      JournalLine({.kind = Kind::File, .path = "C:\\windows\\x"}) +
                      JournalLine({.kind = Kind::Key, .path = "Software", .root = sys::RootKey::LocalMachine}) +
                      "key\tHKLM\tSoftware\t1\tv\tnot a number\t00\t00000000\n" +
                      JournalLine({.kind = Kind::Plugin, .path = "C:\\windows\\system32\\evil.dll"}));
    run.world.PutSampleDistribution();
    run.form = run.world.Start();
    EXPECT_FALSE(run.form->StopFlag);
    EXPECT_EQ(run.world.MessageTexts(),
              std::vector<std::string>{
                  "The last install of Orlisto was stopped before it had finished. Setup has now taken back "
                  "everything that install had done.\n\n"
                  "Setup ignored what it could not trust in the journal of the last install:\n"
                  "line 3 names C:\\windows\\x, which is no install's\n"
                  "line 4 names HKLM\\Software, which is no install's\n"
                  "line 5 does not read\n"
                  "line 6 names C:\\windows\\system32\\evil.dll, which is no install's"});
    EXPECT_FALSE(run.files.Exists("C:\\Orlisto\\xxx.tmp"));
    EXPECT_EQ(run.world.ReadFile("C:\\windows\\x"), "the system's");
    EXPECT_TRUE(registry.OpenKey(sys::RootKey::LocalMachine, "Software\\Kept", false, sys::RegAccess::Read));
    EXPECT_FALSE(run.files.Exists(*journal));
    registry.DeleteKey(sys::RootKey::LocalMachine, "Software\\Kept");
    run.files.Delete("C:\\windows\\x");
}

// A disk that takes no new file beside the record.
class RecordRefused : public ForwardingFileSystem {
public:
    using ForwardingFileSystem::ForwardingFileSystem;
    bool ReplaceAtomically(const std::string& path, const std::string& bytes) override
    {
        return path.find("orlisto.cfg") == std::string::npos && ForwardingFileSystem::ReplaceAtomically(path, bytes);
    }
};

TEST_F(InstallFailure, RecordThatCannotBeWrittenIsToldAndTakenBack)
{
    RecordRefused refusing(*world.services().files);
    world.services().files = &refusing;
    InstallSample();
    EXPECT_EQ(world.view.messages, Errors({"Unable to write to " + destination + "\\orlisto.cfg", kInstallFailure}));
    ExpectNothingOfTheInstallLeft(*this);
}

// A registry in which no value of the classes can be written, as for a user
// who may not.
class ValuesRefused : public ForwardingRegistry {
public:
    using ForwardingRegistry::ForwardingRegistry;
    bool WriteString(sys::RootKey root, const std::string& path, const std::string& name,
                     const std::string& value) override
    {
        return root != sys::RootKey::ClassesRoot && ForwardingRegistry::WriteString(root, path, name, value);
    }
};

TEST_F(InstallFailure, RegistryThatRefusesAValueIsToldAndTakenBack)
{
    sys::Registry& real = *world.services().registry;
    ValuesRefused registry(real);
    world.services().registry = &registry;
    InstallSample();
    EXPECT_EQ(world.view.messages, Errors({"Failed to set data for ''", kInstallFailure}));
    world.services().registry = &real;
    ExpectNothingOfTheInstallLeft(*this);
}

class ComState : public ForwardingShell {
public:
    ComState(sys::Shell& real, sys::ComInit result) : ForwardingShell(real), result_(result) {}
    sys::ComInit CoInitialize() override { return result_; }
    int uninitialised = 0;
    void CoUninitialize() override { ++uninitialised; }

private:
    sys::ComInit result_;
};

TEST(InstallComFailure, EachShortcutSaysWhyAndMakesNoLink)
{
    // Balanced for each shortcut, and once for the DirectX detection when the window was shown.
    const std::tuple<sys::ComInit, const char*, int> cases[] = {
        {sys::ComInit::AlreadyInitialised, "COM already initialized", 6},
        {sys::ComInit::Failed, "COM library could not initialize", 0},
    };
    for (const auto& [result, text, uninitialised] : cases) {
        Installer run;
        ComState shell(*run.world.services().shell, result);
        run.world.services().shell = &shell;
        run.InstallSample();
        EXPECT_EQ(run.world.view.messages,
                  std::vector<HeadlessView::Message>(5, {MessageKind::Plain, "Orlisto - setup", text}));
        EXPECT_EQ(shell.uninitialised, uninitialised);
        EXPECT_TRUE(run.files.DirectoryExists(run.form->StartMenuFolder));
        EXPECT_TRUE(FindFiles(run.files, run.form->StartMenuFolder + "*.*", kPlainFiles).empty());
        // The install itself completes.
        EXPECT_EQ(run.form->PageNumber, 7);
        EXPECT_NE(run.Read("orlisto.cfg").find("Install="), std::string::npos);
    }
}

TEST_F(InstallFailure, LinkNameTooLongForTheShellMakesNoLink)
{
    world.PutSampleDistribution();
    WalkToReadyPage();
    form->Btn1->Click();
    ASSERT_EQ(form->PageNumber, 7);
    const std::string folder = form->StartMenuFolder;
    const std::string fits(259 - folder.size() - 4, 'n');
    const InstallTarget target{destination, folder, form->WorkFolder, form->ProgramFolder};
    MakeShortcut(*world.services().shell, form->Events(), target, "readme.txt", fits, "");
    EXPECT_TRUE(files.Exists(folder + fits + ".LNK"));
    MakeShortcut(*world.services().shell, form->Events(), target, "readme.txt", fits + "n", "");
    EXPECT_FALSE(files.Exists(folder + fits + "n.LNK"));
    EXPECT_TRUE(world.view.messages.empty());
}

}  // namespace
