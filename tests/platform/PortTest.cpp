// The contract of the system ports, met by the POSIX stand-in and by the
// real Win32 system alike: the same tests run natively and under Wine.
#include "platform/util/AsciiCase.h"
#include "platform/util/Utf8.h"
#include "platform/util/Wildcard.h"
#include "platform/vcl/FindFiles.h"
#include "support/Distribution.h"
#include "support/PortWorld.h"
#include "support/Process.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <set>
#include <thread>

namespace {

// Each test gets its own PortWorld and works through the file system port it supplies. The
// reference is taken from the world's services, so the world must stay declared before it.
struct FileSystemPort : ::testing::Test {
    PortWorld world;
    sys::FileSystem& files = *world.services().files;
    std::string P(const std::string& relative) const { return world.Path(relative); }
};

TEST_F(FileSystemPort, NamesMatchWithoutRegardToCase)
{
    ASSERT_TRUE(files.MakeDir(P("Orlisto")));
    world.Write(P("Orlisto\\ReadMe.txt"), "text");
    EXPECT_TRUE(files.FileExists(P("ORLISTO\\readme.TXT")));
    // The folder exists under another spelling, so making it again fails just as it would with the
    // same name.
    EXPECT_FALSE(files.MakeDir(P("orlisto")));
    EXPECT_TRUE(files.Delete(P("ORLISTO\\README.TXT")));
    EXPECT_TRUE(files.RemoveDir(P("orlisto")));
}

TEST_F(FileSystemPort, MakeDirCreatesTheLastLevelOnly)
{
    EXPECT_FALSE(files.MakeDir(P("a\\b")));
    // The refused call must not leave the missing parent behind as half of its work.
    EXPECT_FALSE(files.Exists(P("a")));
    EXPECT_TRUE(files.MakeDir(P("a")));
    EXPECT_FALSE(files.MakeDir(P("a")));
    EXPECT_TRUE(files.DirectoryExists(P("a")));
}

TEST_F(FileSystemPort, ReadOnlyFilesResistDeletionAndWritingUntilCleared)
{
    world.Write(P("f.txt"), "keep");
    ASSERT_TRUE(files.SetAttributes(P("f.txt"), sys::kAttrReadOnly | sys::kAttrHidden));
    // Wine marks every file for archiving; Windows and the stand-in keep what was set.
    EXPECT_EQ(files.GetAttributes(P("f.txt")) & ~sys::kAttrArchive, sys::kAttrReadOnly | sys::kAttrHidden);
    EXPECT_FALSE(files.Delete(P("f.txt")));
    EXPECT_EQ(files.OpenWrite(P("f.txt")), nullptr);
    // Replacing the whole file is refused like opening it for writing. The read that follows also
    // shows that the failed open did not empty the file first.
    EXPECT_FALSE(files.ReplaceAtomically(P("f.txt"), "new"));
    EXPECT_EQ(world.Read(P("f.txt")), "keep");
    ASSERT_TRUE(files.SetAttributes(P("f.txt"), 0));
    // Windows reports a file without attributes as "normal" rather than as zero, so that bit is
    // masked out along with the archive bit.
    EXPECT_EQ(files.GetAttributes(P("f.txt")) & ~sys::kAttrArchive & ~sys::kAttrNormal, 0u);
    EXPECT_TRUE(files.Delete(P("f.txt")));
    // A missing file is told by this special value, which differs from the zero of a file with no
    // attributes.
    EXPECT_EQ(files.GetAttributes(P("f.txt")), sys::kInvalidAttributes);
}

// Whatever a write stream still buffers reaches the file when the stream is
// dropped, whether the write was small, exactly a buffer or spans several.
TEST_F(FileSystemPort, AWriteStreamDroppedUnflushedWritesEverything)
{
    // The seed is fixed, so each run writes the same bytes and a failure can be repeated.
    std::mt19937 random(7);
    for (const size_t size : {size_t{1}, size_t{100}, size_t{64 * 1024}, size_t{200 * 1024 + 3}}) {
        std::string bytes(size, '\0');
        for (char& byte : bytes)
            byte = static_cast<char>(random());
        {
            std::string later;  // made after the stream and freed after it, keeping its memory off the heap's end
            auto out = files.OpenWrite(P("f.bin"));
            ASSERT_NE(out, nullptr);
            later.assign(100 * 1024, 'x');
            // Pieces of 1000 bytes do not divide 64 KB evenly, so in the largest case a write
            // straddles that boundary: the 66th covers bytes 65000 to 65999, across 65536. The
            // last piece is shorter, 803 bytes of 204803.
            for (size_t at = 0; at < size; at += 1000)
                out->write(bytes.data() + at, static_cast<std::streamsize>(std::min<size_t>(1000, size - at)));
        }
        // The stream went out of scope just above without a flush, so whatever is read here was
        // written by its destructor at the latest.
        EXPECT_EQ(world.Read(P("f.bin")), bytes) << size;
        auto in = files.OpenRead(P("f.bin"));
        ASSERT_NE(in, nullptr);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(*in), {}), bytes) << size;
    }
}

TEST_F(FileSystemPort, MoveNeverReplaces)
{
    world.Write(P("a.txt"), "a");
    world.Write(P("b.txt"), "b");
    // The refused move leaves both files as they were: b.txt keeps its text, and a.txt is still
    // there for the next move.
    EXPECT_FALSE(files.Move(P("a.txt"), P("b.txt")));
    EXPECT_EQ(world.Read(P("b.txt")), "b");
    EXPECT_TRUE(files.Move(P("a.txt"), P("c.txt")));
    EXPECT_EQ(world.Read(P("c.txt")), "a");
}

TEST_F(FileSystemPort, FindWithAttributeMaskSkipsFoldersAndSystemFiles)
{
    ASSERT_TRUE(files.MakeDir(P("w")));
    const std::pair<const char*, uint32_t> entries[] = {{"n.cry", 0},
                                                        {"r.cry", sys::kAttrReadOnly},
                                                        {"h.cry", sys::kAttrHidden},
                                                        {"s.cry", sys::kAttrSystem},
                                                        {"noext", 0}};
    // The attributes come after the content, since a read-only file refuses to be written.
    for (const auto& [name, attributes] : entries) {
        world.Write(P(std::string("w\\") + name), "x");
        files.SetAttributes(P(std::string("w\\") + name), attributes);
    }
    ASSERT_TRUE(files.MakeDir(P("w\\sub")));
    std::set<std::string> found;
    // This mask lets read-only and hidden files through but neither system files nor the folder
    // "sub". The pattern "*.*" also takes a name without a dot.
    for (const auto& file : FindFiles(files, P("w\\*.*"), kPlainFiles))
        found.insert(file.name);
    EXPECT_EQ(found, (std::set<std::string>{"n.cry", "r.cry", "h.cry", "noext"}));
    found.clear();
    // With a mask of 0 hidden files drop out as well, while read-only ones are still found. The
    // pattern's capitals make no difference.
    for (const auto& file : FindFiles(files, P("w\\*.CRY"), 0))
        found.insert(file.name);
    EXPECT_EQ(found, (std::set<std::string>{"n.cry", "r.cry"}));
}

TEST_F(FileSystemPort, ANameOutsideAsciiIsFoundAsItWasWritten)
{
    const std::string name = "Orl\u00E9 \u20AC \u0141\u00F3d\u017A \u30A2\U0001F3AC.txt";  // beyond Windows-1252 too
    // The stream is a temporary, gone at the end of this statement, so the file is closed before
    // the folder is listed.
    ASSERT_NE(files.OpenWrite(P(name)), nullptr);
    std::set<std::string> found;
    for (const auto& file : files.List(P("*.txt")))
        found.insert(file.name);
    EXPECT_EQ(found, (std::set<std::string>{name}));
}

// Windows removes no folder that a running program stands in.
TEST_F(FileSystemPort, TheCurrentFolderOfAProgramCannotBeRemoved)
{
    sys::System& system = *world.services().system;
    // The current folder belongs to the whole process, so it is kept here and put back at the end
    // for the tests that follow.
    const std::filesystem::path testFolder = std::filesystem::current_path();
    ASSERT_TRUE(files.MakeDir(P("here")));
    ASSERT_TRUE(system.SetCurrentFolder(P("here")));
    EXPECT_FALSE(files.RemoveDir(P("here")));
    // The program has to step out, here to the world's own folder, before the same removal can
    // succeed.
    ASSERT_TRUE(system.SetCurrentFolder(P("")));
    EXPECT_TRUE(files.RemoveDir(P("here")));
    std::filesystem::current_path(testFolder);
}

// Waits until the condition holds, up to ten seconds.
bool Eventually(const std::function<bool()>& condition)
{
    // 500 waits of 20 milliseconds make the ten seconds. The condition is asked once more after
    // the loop, so a change during the last wait still counts; it must therefore bear being asked
    // again after it has held.
    for (int i = 0; i < 500 && !condition(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return condition();
}

TEST_F(FileSystemPort, AProgramsFileIsInUseWhileItRuns)
{
    world.Write(P("notes.txt"), "text");
    EXPECT_FALSE(files.InUse(P("notes.txt")));
    EXPECT_FALSE(files.InUse(P("missing.exe")));
    EXPECT_FALSE(files.InUse(P("")));  // a folder

    // The product's main program, held where it starts: no display needed.
    std::filesystem::copy_file(std::filesystem::path(ORLISTO_PRODUCT_FILES) / "orlistot.exe",
                               world.Host(P("orlisto.exe")));
    // The copy is not in use before the start, so the answer after it is due to the running
    // process and not to the kind of file.
    EXPECT_FALSE(files.InUse(P("orlisto.exe")));
    auto running = std::make_unique<Process>(world.Host(P("orlisto.exe")), std::vector<std::string>{},
                                             std::map<std::string, std::string>{}, "", Process::Start::Held);
    EXPECT_TRUE(files.InUse(P("ORLISTO.EXE")));
    EXPECT_TRUE(files.FileExists(P("orlisto.exe")));  // asking removes nothing
    // Dropping the Process ends the run, but the system may let go of the file a little later,
    // hence the wait instead of a single question.
    running.reset();
    EXPECT_TRUE(Eventually([&] { return !files.InUse(P("orlisto.exe")); }));
    EXPECT_TRUE(files.Delete(P("orlisto.exe")));
}

TEST(Wildcard, MatchesAsWindowsDoes)
{
    // "*.*" matches names with no dot or with several, "*" matches even an empty name, and "?"
    // stands for exactly one character, so "a?" does not match "a".
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"readme", "*.*", true},     {"a.b.c", "*.*", true},       {"License.CRY", "license.cry", true},
        {"license.cry", "*.cry", true}, {"license.cr", "*.cry", false}, {"ab", "a?", true},
        {"a", "a?", false},          {"", "*", true},              {"abc", "a*c*", true},
    };
    for (const auto& [name, pattern, expected] : cases)
        EXPECT_EQ(util::MatchesWildcard(name, pattern), expected) << name << " ~ " << pattern;
}

TEST(AsciiCase, FoldsTheAsciiLettersOnly)
{
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"HKEY_Classes_Root", "hkey_classes_ROOT", true},
        {"Orlisto.BAT", "orlisto.bat", true},
        {"\u00C9t\u00E9", "\u00E9t\u00E9", false},  // letters beyond ASCII keep their case
        {"[a]", "{a}", false},                      // 32 apart, as the letters' cases, but no letters
        {"@", "`", false},
        {"ab", "a", false},
        {"", "", true},
    };
    for (const auto& [a, b, expected] : cases)
        EXPECT_EQ(util::EqualsIgnoringCase(a, b), expected) << a << " = " << b;
    // Only the T between the two accented capitals is folded; their bytes pass through unchanged.
    EXPECT_EQ(util::AsciiLower("C:\\Program Files\\\u00C9T\u00C9"), "c:\\program files\\\u00C9t\u00C9");
}

struct RegistryPort : ::testing::Test {
    PortWorld world;
    sys::Registry& registry = *world.services().registry;
    // The registry is the user's own and outlives the test, so a random key keeps runs from
    // meeting each other's leftovers.
    const std::string key = "Software\\Orlisto Tests\\" + std::to_string(std::random_device()());
    // Runs even when an assertion ends the test early. The world is still alive here, because
    // members are destroyed only after the destructor's body.
    ~RegistryPort() override { registry.DeleteKey(sys::RootKey::CurrentUser, key); }
};

TEST_F(RegistryPort, KeysAreMadeWithTheirParentsAndNamedWithoutRegardToCase)
{
    const auto root = sys::RootKey::CurrentUser;
    EXPECT_FALSE(registry.OpenKey(root, key + "\\a\\b", false, sys::RegAccess::Read));
    EXPECT_FALSE(registry.WriteString(root, key + "\\a\\b", "", "x")) << "values need an existing key";
    // The third argument asks for the key to be made, and one call makes both missing levels. The
    // same call with false, above, only looks.
    ASSERT_TRUE(registry.OpenKey(root, key + "\\a\\b", true, sys::RegAccess::AllAccess));
    EXPECT_TRUE(registry.WriteString(root, key + "\\A\\B", "", "default"));
    EXPECT_TRUE(registry.WriteString(root, key + "\\a\\b", "Name", "value"));
    // An empty value name means the key's default value. A missing value gives nullopt, which
    // keeps it apart from one that holds an empty text.
    EXPECT_EQ(registry.ReadValue(root, key + "\\A\\b", ""), (sys::RegValue{sys::kRegSz, "default"}));
    EXPECT_EQ(registry.ReadValue(root, key + "\\a\\B", "NAME"), (sys::RegValue{sys::kRegSz, "value"}));
    EXPECT_EQ(registry.ReadValue(root, key + "\\a\\b", "missing"), std::nullopt);
}

TEST_F(RegistryPort, DeletingAKeyTakesItsWholeTree)
{
    const auto root = sys::RootKey::CurrentUser;
    // Four levels are made in one call and then deleted by naming the top one alone, in the other
    // case. The neighbouring key shows that the deletion stays within its own tree.
    ASSERT_TRUE(registry.OpenKey(root, key + "\\t\\shell\\open\\command", true, sys::RegAccess::AllAccess));
    ASSERT_TRUE(registry.OpenKey(root, key + "\\keep", true, sys::RegAccess::AllAccess));
    EXPECT_TRUE(registry.DeleteKey(root, key + "\\T"));
    EXPECT_FALSE(registry.OpenKey(root, key + "\\t", false, sys::RegAccess::Read));
    EXPECT_TRUE(registry.OpenKey(root, key + "\\keep", false, sys::RegAccess::Read));
    EXPECT_FALSE(registry.DeleteKey(root, key + "\\t")) << "a missing key is reported";
}

TEST(ShellPort, ComCountsItsInitialisationsPerThread)
{
    PortWorld world;
    sys::Shell& shell = *world.services().shell;
    ASSERT_EQ(shell.CoInitialize(), sys::ComInit::Ok);
    // A repeated call also counts, although it reports that COM was already running, and needs an
    // uninitialise of its own. Only after the second one does the count return to zero, so that
    // the next call reports Ok again.
    EXPECT_EQ(shell.CoInitialize(), sys::ComInit::AlreadyInitialised);
    shell.CoUninitialize();
    shell.CoUninitialize();
    EXPECT_EQ(shell.CoInitialize(), sys::ComInit::Ok);
    shell.CoUninitialize();
}

TEST(ShellPort, ALinkIsSavedUnderItsName)
{
    PortWorld world;
    sys::Shell& shell = *world.services().shell;
    ASSERT_EQ(shell.CoInitialize(), sys::ComInit::Ok);
    auto link = shell.CreateShellLink();
    ASSERT_NE(link, nullptr);
    // No such file is made: a link may be saved with a target that does not exist.
    link->SetPath(world.Path("target.txt"));
    link->SetDescription("Readme");
    EXPECT_TRUE(link->Save(util::Utf8ToUtf16Shown(world.Path("Readme.LNK"))));
    // Saving does not create a missing folder; it reports failure.
    EXPECT_FALSE(link->Save(util::Utf8ToUtf16Shown(world.Path("missing\\Readme.LNK"))));
    // The link is a COM object, so it has to be released before COM is shut down for the thread.
    link.reset();
    shell.CoUninitialize();
    EXPECT_TRUE(world.services().files->FileExists(world.Path("Readme.LNK")));
}

TEST(SystemPort, NamesTheFoldersAWindowsSystemHas)
{
    PortWorld world;
    sys::Services& services = world.services();
    const std::string temp = services.system->TempPath();
    ASSERT_FALSE(temp.empty());
    // The temp path ends in a backslash and the folders below do not, so code that appends a file
    // name must treat the two differently.
    EXPECT_EQ(temp.back(), '\\');
    EXPECT_TRUE(services.files->DirectoryExists(temp));
    for (const auto& folder : {services.system->WindowsDirectory(), services.system->SystemDirectory(),
                               services.system->SpecialFolder(sys::kCsidlPrograms)}) {
        // These folders come as optional values, so this check must precede the dereferences.
        ASSERT_TRUE(folder);
        EXPECT_NE(folder->back(), '\\');
        EXPECT_TRUE(services.files->DirectoryExists(*folder)) << *folder;
    }
}

TEST(SystemPort, OneSetupLockAtATime)
{
    PortWorld world;
    sys::System& system = *world.services().system;
    auto first = system.LockSetup();
    ASSERT_NE(first, nullptr);
    // The lock is not re-entrant: even the process that holds it gets null for a second try.
    EXPECT_EQ(system.LockSetup(), nullptr);
    EXPECT_EQ(system.LockSetup(), nullptr);  // a refused try leaves the holder holding
    // The lock lasts as long as its object; destroying that is what frees it for the next caller.
    first.reset();
    auto again = system.LockSetup();
    EXPECT_NE(again, nullptr);
}

TEST(LibrariesPort, LoadByFullPathOnly)
{
    PortWorld world;
    sys::Services& services = world.services();
    std::ifstream built(BuiltDistributionFile("UnzDll.dll"), std::ios::binary);
    world.Write(world.Path("UnzDll.dll"), std::string(std::istreambuf_iterator<char>(built), {}));
    // The bare name is refused although the library lies in the world's folder, so a load does not
    // depend on the system's search order.
    EXPECT_EQ(services.libraries->Load("UnzDll.dll"), nullptr);
    auto library = services.libraries->Load(world.Path("UnzDll.dll"));
    ASSERT_NE(library, nullptr);
    EXPECT_NE(library->Entry("UnzGetApi"), nullptr);
    // The library loads but has no such export, and the lookup answers with null.
    EXPECT_EQ(library->Entry("DllRegisterServer"), nullptr);
}

}  // namespace
