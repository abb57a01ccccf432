#include "install/InstallFixture.h"
#include "support/Forwarding.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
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

TEST_F(InstallFailure, MissingParentStopsOnTheReadyPage)
{
    destination = "C:\\No Such Folder\\Orlisto";
    InstallSample();
    EXPECT_EQ(world.view.messages, Errors({"Can't create directory!"}));
    EXPECT_EQ(form->PageNumber, 5);
    EXPECT_TRUE(form->MPanel5->Visible());
    EXPECT_TRUE(form->Btn1->Visible());
    EXPECT_TRUE(files.DirectoryExists(form->WorkFolder));
    EXPECT_FALSE(files.Exists("C:\\No Such Folder"));

    // Once the parent exists, Next tries again and succeeds.
    ASSERT_TRUE(files.MakeDir("C:\\No Such Folder"));
    form->Btn1->Click();
    EXPECT_EQ(form->PageNumber, 7);
}

TEST_F(InstallFailure, ArchiveWithoutMembersStopsOnTheProgressPage)
{
    InstallArchive(MakeZip({}));
    EXPECT_EQ(world.view.messages, Errors({"INTERNAL ERROR E03"}));
    EXPECT_EQ(form->PageNumber, 6);
    EXPECT_FALSE(form->Btn1->Visible());
    EXPECT_TRUE(files.DirectoryExists(destination + "\\sources\\video"));
    EXPECT_FALSE(files.Exists(form->StartMenuFolder));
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

struct ContainerFailure {
    const char* what;
    std::string failing;  // base name of the container that fails
    std::function<void(std::string&)> damage;
};

void FlipByte(std::string& bytes, size_t at)
{
    bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
}

TEST(InstallContainerFailure, StopsUnpackingAndEmptiesTheTopOfTheDestination)
{
    const std::string other = SampleSecrets().containerPassphrase + "-other";
    const ContainerFailure cases[] = {
        {"damaged first container", "license", [](std::string& b) { FlipByte(b, b.size() / 2); }},
        {"damaged middle container", "editor", [](std::string& b) { FlipByte(b, b.size() - 3); }},
        {"truncated container", "karimport", [](std::string& b) { b.resize(b.size() / 2); }},
        {"another passphrase", "readme",
         [other](std::string& b) { b = EncipherContainer(PlainContainer(0, "readme.txt", Md5Hex("x"), "x"), other); }},
        {"wrong digest", "release",
         [](std::string& b) {
             b = EncipherContainer(PlainContainer(0, "release.txt", Md5Hex("y"), "x"),
                                   SampleSecrets().containerPassphrase);
         }},
        {"header cut short", "wavdest",
         [](std::string& b) { b = EncipherContainer(std::string("\x03\x0Awav", 5), SampleSecrets().containerPassphrase); }},
        {"hostile name", "picture01",
         [](std::string& b) {
             b = EncipherContainer(PlainContainer(0, "..\\..\\evil.txt", Md5Hex("evil"), "evil"),
                                   SampleSecrets().containerPassphrase);
         }},
    };
    for (const ContainerFailure& c : cases) {
        SCOPED_TRACE(c.what);
        Installer run;
        auto& [world, files, form, destination] = run;
        run.InstallArchive(ArchiveOf(SampleContainers([&c](const std::string& base, std::string& bytes) {
            if (base == c.failing)
                c.damage(bytes);
        })));
        EXPECT_EQ(world.view.messages, Errors({kDigestFailure, kInstallFailure}));
        EXPECT_EQ(form->PageNumber, 6);
        EXPECT_FALSE(form->Btn1->Visible());

        // The gauge stepped once per container tried, the failing one included.
        const auto& names = kContainerBaseNames;
        const auto turn = [&names](const std::string& base) {
            return static_cast<int>(std::find(names.begin(), names.end(), base) - names.begin());
        };
        EXPECT_EQ(form->Progress->Progress(), turn(c.failing) + 1);
        // The next container, already deciphering, wrote no product file (the
        // plug-in folder outlives the emptying of the top).
        for (const ManifestEntry& entry : SampleManifest()) {
            if (entry.kind == 3 && turn(entry.baseName) > turn(c.failing)) {
                EXPECT_FALSE(run.Exists("plugin\\" + entry.targetName)) << entry.baseName;
            }
        }

        // No file is left at the top of the destination; the tree stays.
        EXPECT_TRUE(sys::FindFiles(files, destination + "\\*.*", sys::kPlainFiles).empty());
        EXPECT_TRUE(files.DirectoryExists(destination + "\\sources\\video"));
        EXPECT_FALSE(files.Exists(destination + "\\orlisto.cfg"));
        EXPECT_FALSE(files.Exists(destination + "\\xxx.tmp"));
        // Neither the failing container nor the next one, extracted meanwhile, stays.
        EXPECT_TRUE(sys::FindFiles(files, form->WorkFolder + "*.cry", sys::kPlainFiles).empty());
        // The start-menu folder was made, but no link.
        EXPECT_TRUE(files.DirectoryExists(form->StartMenuFolder));
        EXPECT_TRUE(sys::FindFiles(files, form->StartMenuFolder + "*.*", sys::kPlainFiles).empty());
        // Registration still ran.
        EXPECT_TRUE(run.ClassesValue(".orl"));
        // Nothing was written outside the destination.
        EXPECT_EQ(world.FilesNamedLike("evil"), std::vector<fs::path>());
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
        // What came before the stop is in place, checked; nothing after it.
        EXPECT_EQ(run.Exists("plugin\\picture02.bmp"), c.damaged.empty() && c.missing != "license");
        EXPECT_FALSE(run.Exists("plugin\\effects.dll"));
        EXPECT_TRUE(sys::FindFiles(run.files, run.form->WorkFolder + "*.cry", sys::kPlainFiles).empty());
        EXPECT_FALSE(run.files.Exists(run.destination + "\\xxx.tmp"));
    }
}

// A disk on which the digest check of one product file is slow: it reads the
// file only once the next container is deciphered and its header read, and a
// while later, so that the next one is ready to write its product file.
class SlowDigestCheck : public ForwardingFileSystem {
public:
    SlowDigestCheck(sys::FileSystem& real, std::string checked) : ForwardingFileSystem(real), checked_(checked) {}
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
        return ForwardingFileSystem::OpenRead(path);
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
    EXPECT_FALSE(run.Exists("plugin\\orlfilter2.ax"));
    EXPECT_FALSE(run.files.Exists(run.destination + "\\xxx.tmp"));
    EXPECT_TRUE(sys::FindFiles(run.files, run.form->WorkFolder + "*.cry", sys::kPlainFiles).empty());
}

TEST_F(InstallFailure, MiddleFailureKeepsWhatWasUnpackedIntoSubfolders)
{
    InstallArchive(ArchiveOf(SampleContainers([](const std::string& base, std::string& bytes) {
        if (base == "editor")
            FlipByte(bytes, bytes.size() / 2);
    })));
    for (const char* kept : {"orlfilter2.ax", "wavdest.ax", "picture01.bmp", "picture02.bmp"})
        EXPECT_TRUE(Exists(std::string("plugin\\") + kept)) << kept;
    for (const char* notThere : {"plugin\\editor.dll", "plugin\\effects.dll", "license.txt", "readme.txt"})
        EXPECT_FALSE(Exists(notThere)) << notThere;
    EXPECT_TRUE(ClassesValue("CLSID\\{6F726C69-7374-6F00-0000-000000000002}"));
}

TEST_F(InstallFailure, TopOfTheDestinationIsEmptiedOfHiddenAndReadOnlyFilesButNotSystemFiles)
{
    ASSERT_TRUE(files.MakeDir(destination));
    const std::pair<const char*, uint32_t> left[] = {{"user.txt", 0},
                                                     {"readonly.txt", sys::kAttrReadOnly},
                                                     {"hidden.txt", sys::kAttrHidden},
                                                     {"system.txt", sys::kAttrSystem}};
    for (const auto& [name, attributes] : left) {
        world.WriteFile(destination + "\\" + name, "user data");
        files.SetAttributes(destination + "\\" + name, attributes);
    }
    InstallArchive(ArchiveOf(SampleContainers([](const std::string& base, std::string& bytes) {
        if (base == "license")
            FlipByte(bytes, 20);
    })));
    for (const auto& [name, attributes] : left)
        EXPECT_EQ(Exists(name), attributes == sys::kAttrSystem) << name;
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

TEST_F(InstallFailure, RecordThatCannotBeWrittenStopsBeforeTheFinishedPage)
{
    RecordRefused refusing(*world.services().files);
    world.services().files = &refusing;
    InstallSample();
    EXPECT_EQ(world.view.messages, Errors({"Unable to write to " + destination + "\\orlisto.cfg"}));
    EXPECT_EQ(form->PageNumber, 6);
    EXPECT_FALSE(form->Btn1->Visible());
    // Everything before the record was done; the shipped configuration is untouched.
    EXPECT_TRUE(Exists("setup.exe"));
    EXPECT_EQ(sys::FindFiles(files, form->StartMenuFolder + "*.*", sys::kPlainFiles).size(), 5u);
    EXPECT_EQ(Read("orlisto.cfg").find("Install="), std::string::npos);
}

// A registry in which no value can be written, as for a user who may not.
class ValuesRefused : public ForwardingRegistry {
public:
    using ForwardingRegistry::ForwardingRegistry;
    bool WriteString(sys::RootKey, const std::string&, const std::string&, const std::string&) override
    {
        return false;
    }
};

TEST_F(InstallFailure, RegistryThatRefusesAValueEndsTheSequence)
{
    ValuesRefused registry(*world.services().registry);
    world.services().registry = &registry;
    InstallSample();
    EXPECT_EQ(world.view.messages, Errors({"Failed to set data for ''"}));
    EXPECT_EQ(form->PageNumber, 6);
    EXPECT_TRUE(Exists("orlisto.exe"));
    EXPECT_FALSE(Exists("setup.exe"));
    EXPECT_FALSE(files.Exists(form->StartMenuFolder + "Orlisto.LNK"));
    EXPECT_EQ(Read("orlisto.cfg").find("Install="), std::string::npos);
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
        EXPECT_TRUE(sys::FindFiles(run.files, run.form->StartMenuFolder + "*.*", sys::kPlainFiles).empty());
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
    form->MakeShortcut("readme.txt", fits, "");
    EXPECT_TRUE(files.Exists(folder + fits + ".LNK"));
    form->MakeShortcut("readme.txt", fits + "n", "");
    EXPECT_FALSE(files.Exists(folder + fits + "n.LNK"));
    EXPECT_TRUE(world.view.messages.empty());
}

}  // namespace
