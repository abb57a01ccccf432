/*
 * Tests how the list of files to pack is read and how it is checked against the set that the setup
 * program unpacks. Reading tests write small manifests into the temporary folder and compare the
 * parsed entries or the text of the ManifestError. Tests of the set need no files: they build
 * entries from kContainerBaseNames, then take one away or add one.
 */
#include "tools/Manifest.h"

#include "tools/TempFolder.h"

#include <gtest/gtest.h>

namespace {

class ManifestTest : public TempFolderTest {};

TEST_F(ManifestTest, ReadsEntriesWithProductsFromTheGivenFolder)
{
    // The two entries cover the loose parts of the format: comment and blank lines, a CRLF ending,
    // leading blanks, and tabs mixed with spaces. The fourth field runs to the end of the line, so
    // "picture 01.bmp" keeps its inner space but loses the trailing ones.
    const auto manifest = Write("manifest.txt",
                                "# comment\n\n"
                                "license   license.txt  0  license.txt\r\n"
                                "  picture01 pics/p1.bmp\t3\tpicture 01.bmp  \n");
    const auto entries = ReadManifest(manifest, "/products");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].baseName, "license");
    EXPECT_EQ(entries[0].productFile, std::filesystem::path("/products/license.txt"));
    EXPECT_EQ(entries[0].kind, 0);
    EXPECT_EQ(entries[1].productFile, std::filesystem::path("/products/pics/p1.bmp"));
    EXPECT_EQ(entries[1].kind, 3);
    EXPECT_EQ(entries[1].targetName, "picture 01.bmp");
}

TEST_F(ManifestTest, RefusesBadLinesNamingTheLine)
{
    const struct {
        const char* line;
        const char* message;
    } cases[] = {
        {"readme readme.txt 0 readme.txt", ":3: duplicate base name \"readme\" (first on line 2)"},
        {"other other.txt 0", ":3: expected"},
        {"other other.txt x other.txt", ":3: target kind \"x\" is not a number"},
        {"other other.txt 256 other.txt", ":3: target kind 256 is outside 0..255"},
        {"other other.txt -1 other.txt", ":3: target kind -1 is outside 0..255"},
        {"other other.txt 99999999999999999999 o.txt", ":3: target kind 99999999999999999999 is outside 0..255"},
        {"other other.txt 0 ../other.txt", ":3: the target name \"../other.txt\" holds '/'"},
        {"other other.txt 0 ..", ":3: the target name \"..\" is not a file name"},
        {"a:b other.txt 0 other.txt", ":3: the base name \"a:b\" holds ':'"},
    };
    for (const auto& c : cases) {
        const auto manifest = Write("m.txt", std::string("# first\nreadme readme.txt 0 readme.txt\n") + c.line + "\n");
        try {
            ReadManifest(manifest, dir);
            // ADD_FAILURE does not leave the test, so the remaining cases still run after a line
            // was wrongly accepted.
            ADD_FAILURE() << c.line << ": accepted";
        } catch (const ManifestError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(ReadManifest(dir / "none.txt", dir), ManifestError);
}

// Built from the same list that the check uses, so a new container name needs no change here.
std::vector<ManifestEntry> InstallSet()
{
    std::vector<ManifestEntry> entries;
    for (const std::string_view base : kContainerBaseNames)
        entries.push_back({std::string(base), std::string(base) + ".bin", 0, std::string(base) + ".bin"});
    return entries;
}

TEST(CheckInstallSet, WantsExactlyTheContainersTheSetupProgramUnpacks)
{
    std::vector<ManifestEntry> entries = InstallSet();
    EXPECT_NO_THROW(CheckInstallSet(entries));
    // Index 4 is the fifth name of kContainerBaseNames, which the message below expects to be
    // wavdest; reordering that list means changing the two together.
    entries.erase(entries.begin() + 4);
    try {
        CheckInstallSet(entries);
        FAIL();
    } catch (const ManifestError& e) {
        EXPECT_NE(std::string(e.what()).find("lacks containers that the setup program unpacks: wavdest"), std::string::npos);
    }
    entries = InstallSet();
    entries.push_back({"extra", "extra.bin", 0, "extra.bin"});
    EXPECT_THROW(CheckInstallSet(entries), ManifestError);
}

}  // namespace
