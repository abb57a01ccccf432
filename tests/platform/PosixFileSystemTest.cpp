/*
 * Checks that the POSIX side of the platform layer keeps Windows rules for paths and files. The
 * DriveMap tests translate path text in both directions and create no files. The FileSystemFixture
 * tests each get a fresh TestWorld, put files into it by Windows path, then probe them through the
 * sys::FileSystem service. The search and wildcard tests at the end pin down which names a pattern
 * and an attribute mask let through.
 */
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <set>

namespace {

namespace fs = std::filesystem;

TEST(DriveMap, MapsWindowsPathsOntoTheRoot)
{
    // With root /r, C: is the folder /r/drive_c and Z: is the host's own root. A path with no
    // drive letter falls on C:.
    const sys::posix::DriveMap drives("/r");
    const std::pair<std::string, std::string> cases[] = {
        {"C:\\Program Files\\Orlisto", "/r/drive_c/Program Files/Orlisto"},
        {"c:/a/b", "/r/drive_c/a/b"},
        {"C:\\a\\..\\..\\..\\b", "/r/drive_c/b"},  // never above the drive's root
        {"C:\\a\\.\\b\\", "/r/drive_c/a/b"},
        {"C:\\a\\\\b", "/r/drive_c/a/b"},
        {"C:\\a. \\b", "/r/drive_c/a/b"},  // trailing dots and blanks dropped
        {"\\Orlisto\\", "/r/drive_c/Orlisto"},
        {"Z:\\tmp\\x", "/tmp/x"},
        {"Z:\\..\\etc", "/etc"},
    };
    for (const auto& [windows, host] : cases)
        EXPECT_EQ(drives.ToHost(windows), fs::path(host)) << windows;
    // A drive without a mapping, a network share and a digit in place of a drive letter give
    // nullopt rather than a guessed host path.
    for (const char* unmapped : {"D:\\x", "\\\\server\\share\\x", "1:\\x"})
        EXPECT_EQ(drives.ToHost(unmapped), std::nullopt) << unmapped;
}

TEST(DriveMap, NamesHostPathsAsWindowsDoes)
{
    const sys::posix::DriveMap drives("/r");
    EXPECT_EQ(drives.ToWindows("/r/drive_c/Program Files/Orlisto"), "C:\\Program Files\\Orlisto");
    EXPECT_EQ(drives.ToWindows("/r/drive_c"), "C:\\");
    EXPECT_EQ(drives.ToWindows("/home/u/dist"), "Z:\\home\\u\\dist");
    // drive_cx merely begins with the text of drive_c, so the root must be compared by whole path
    // components. Anything outside it is named through Z:.
    EXPECT_EQ(drives.ToWindows("/r/drive_cx/a"), "Z:\\r\\drive_cx\\a");
}

struct FileSystemFixture : ::testing::Test {
    TestWorld world;
    // Bound from world, so world has to be declared first: members are initialised in declaration
    // order.
    sys::FileSystem& files = *world.services().files;
};

TEST_F(FileSystemFixture, NamesMatchWithoutRegardToCase)
{
    ASSERT_TRUE(files.MakeDir("C:\\Orlisto"));
    world.WriteFile("C:\\Orlisto\\ReadMe.txt", "text");
    EXPECT_TRUE(files.FileExists("c:\\ORLISTO\\readme.TXT"));
    // The name is taken in another case. A host file system that tells case apart would let this
    // succeed, so the port must look for the existing name itself.
    EXPECT_FALSE(files.MakeDir("C:\\orlisto"));
    EXPECT_TRUE(files.Delete("C:\\ORLISTO\\README.TXT"));
    EXPECT_TRUE(files.RemoveDir("c:\\orlisto"));
}

TEST_F(FileSystemFixture, MakeDirCreatesTheLastLevelOnly)
{
    // With the parent missing the call fails, and it must not leave C:\a behind.
    EXPECT_FALSE(files.MakeDir("C:\\a\\b"));
    EXPECT_FALSE(files.Exists("C:\\a"));
    EXPECT_TRUE(files.MakeDir("C:\\a"));
    EXPECT_FALSE(files.MakeDir("C:\\a"));
    EXPECT_TRUE(files.DirectoryExists("C:\\a"));
}

TEST_F(FileSystemFixture, ReadOnlyFilesResistDeletionAndWritingUntilCleared)
{
    world.WriteFile("C:\\f.txt", "keep");
    ASSERT_TRUE(files.SetAttributes("C:\\f.txt", sys::kAttrReadOnly | sys::kAttrHidden));
    EXPECT_EQ(files.GetAttributes("C:\\f.txt"), sys::kAttrReadOnly | sys::kAttrHidden);
    EXPECT_FALSE(files.Delete("C:\\f.txt"));
    EXPECT_EQ(files.OpenWrite("C:\\f.txt"), nullptr);
    // On POSIX, deleting or renaming over a file depends on the folder's permissions, not the
    // file's, so the read-only attribute needs a check of its own here.
    EXPECT_FALSE(files.ReplaceAtomically("C:\\f.txt", "new"));
    EXPECT_EQ(world.ReadFile("C:\\f.txt"), "keep");
    ASSERT_TRUE(files.SetAttributes("C:\\f.txt", 0));
    // Clearing with 0 reads back as kAttrNormal, not as 0.
    EXPECT_EQ(files.GetAttributes("C:\\f.txt"), sys::kAttrNormal);
    EXPECT_TRUE(files.Delete("C:\\f.txt"));
    EXPECT_EQ(files.GetAttributes("C:\\f.txt"), sys::kInvalidAttributes);
}

TEST_F(FileSystemFixture, MoveNeverReplaces)
{
    world.WriteFile("C:\\a.txt", "a");
    world.WriteFile("C:\\b.txt", "b");
    // A plain POSIX rename would silently overwrite b.txt.
    EXPECT_FALSE(files.Move("C:\\a.txt", "C:\\b.txt"));
    EXPECT_EQ(world.ReadFile("C:\\b.txt"), "b");
    EXPECT_TRUE(files.Move("C:\\a.txt", "C:\\c.txt"));
    EXPECT_EQ(world.ReadFile("C:\\c.txt"), "a");
}

TEST_F(FileSystemFixture, FindWithAttributeMaskSkipsFoldersAndSystemFiles)
{
    ASSERT_TRUE(files.MakeDir("C:\\w"));
    const std::pair<const char*, uint32_t> entries[] = {{"n.cry", 0},
                                                        {"r.cry", sys::kAttrReadOnly},
                                                        {"h.cry", sys::kAttrHidden},
                                                        {"s.cry", sys::kAttrSystem},
                                                        {"noext", 0}};
    for (const auto& [name, attributes] : entries) {
        world.WriteFile(std::string("C:\\w\\") + name, "x");
        // Attributes come after the contents, because a read-only file refuses to be opened for
        // writing.
        files.SetAttributes(std::string("C:\\w\\") + name, attributes);
    }
    ASSERT_TRUE(files.MakeDir("C:\\w\\sub"));
    std::set<std::string> found;
    for (const auto& file : sys::FindFiles(files, "C:\\w\\*.*", 35))
        found.insert(file.name);
    EXPECT_EQ(found, (std::set<std::string>{"n.cry", "r.cry", "h.cry", "noext"}));
    found.clear();
    // Mask 0 drops the hidden file that mask 35 let through, while the read-only one is found
    // either way. noext fails the pattern, not the mask.
    for (const auto& file : sys::FindFiles(files, "C:\\w\\*.CRY", 0))
        found.insert(file.name);
    EXPECT_EQ(found, (std::set<std::string>{"n.cry", "r.cry"}));
}

TEST(Wildcard, MatchesAsWindowsDoes)
{
    // *.* also matches a name without a dot, and ? needs one character to be there: ab matches a?,
    // a does not.
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"readme", "*.*", true},     {"a.b.c", "*.*", true},       {"License.CRY", "license.cry", true},
        {"license.cry", "*.cry", true}, {"license.cr", "*.cry", false}, {"ab", "a?", true},
        {"a", "a?", false},          {"", "*", true},              {"abc", "a*c*", true},
    };
    for (const auto& [name, pattern, expected] : cases)
        EXPECT_EQ(sys::MatchesWildcard(name, pattern), expected) << name << " ~ " << pattern;
}

}  // namespace
