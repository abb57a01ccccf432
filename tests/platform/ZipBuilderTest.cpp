/*
 * Runs the archive component TZipBuilder on archives that MakeZip builds in memory and on files
 * held in a TestWorld. Most tests call Open to place an archive and set the component up, then
 * ExtractOne to extract by one name and check the count against ExtractedCount. The fixture's
 * errors list receives both the texts the component shows through its callback and the problems
 * that ExtractOne copies out of an extraction. A test that has to tell those two sources apart
 * calls Extract directly. CopyFile is tested on the same fixture without an archive.
 */
#include "support/TestWorld.h"
#include "support/ZipMaker.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

constexpr char kArchivePath[] = "C:\\dist\\orlinst.ilb";
constexpr char kWork[] = "C:\\work\\";

// An archive component over a fresh world, extracting into C:\work; errors
// gathers what it shows and what its extractions hand back.
struct ZipFixture : ::testing::Test {
    TestWorld world;
    std::vector<std::string> errors;
    // Declared last because it takes services from world and its callback writes to errors, so
    // both must be built before it and destroyed after it.
    TZipBuilder zip{world.services(), [this](const std::string& text) { errors.push_back(text); }};

    void SetUp() override { ASSERT_TRUE(world.services().files->MakeDir(kWork)); }
    // May be called repeatedly in one test: password and folders are replaced, and inserting the
    // overwrite option again changes nothing. It doesn't clear errors, so loops that check
    // messages on each pass clear them first.
    void Open(const std::string& archive, const std::string& password = "")
    {
        world.PutDistribution(archive);
        zip.SetFileName(kArchivePath);
        zip.Password = password;
        zip.TempDir = kWork;
        zip.ExtrBaseDir = kWork;
        zip.ExtrOptions.insert(TExtrOption::ExtrOverWrite);
    }
    int ExtractOne(const std::string& name)
    {
        // Replaces the list rather than adding to it, so a second call doesn't extract the earlier
        // name again.
        zip.FSpecArgs = {name};
        const TZipBuilder::Extraction extraction = zip.Extract();
        errors.insert(errors.end(), extraction.problems.begin(), extraction.problems.end());
        EXPECT_EQ(zip.ExtractedCount(), extraction.extracted);
        return extraction.extracted;
    }
};

TEST_F(ZipFixture, ListsAndExtractsTheNamedMemberOnly)
{
    Open(MakeZip({{"license.cry", "first"}, {"readme.cry", "second"}}));
    EXPECT_EQ(zip.Count(), 2);
    EXPECT_EQ(ExtractOne("readme.cry"), 1);
    EXPECT_EQ(world.ReadFile("C:\\work\\readme.cry"), "second");
    EXPECT_FALSE(world.services().files->Exists("C:\\work\\license.cry"));
    EXPECT_TRUE(errors.empty());
}

TEST_F(ZipFixture, ReadsBothEncryptionsWithTheRightPassword)
{
    // Both passes write to the same path, so the second relies on the overwrite option that Open
    // sets.
    for (ZipCipher encryption : {ZipCipher::Traditional, ZipCipher::Aes256}) {
        Open(MakeZip({{"license.cry", "secret content"}}, "pass word", encryption), "pass word");
        EXPECT_EQ(ExtractOne("license.cry"), 1);
        EXPECT_EQ(world.ReadFile("C:\\work\\license.cry"), "secret content");
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(ZipFixture, WrongPasswordExtractsNothingAndKeepsTheOldFile)
{
    for (ZipCipher encryption : {ZipCipher::Traditional, ZipCipher::Aes256}) {
        // Overwriting is allowed here, so only the failed password check can keep this content in
        // place.
        world.WriteFile("C:\\work\\license.cry", "old");
        errors.clear();
        Open(MakeZip({{"license.cry", std::string(5000, 'x')}}, "right", encryption), "wrong");
        EXPECT_EQ(ExtractOne("license.cry"), 0);
        EXPECT_EQ(world.ReadFile("C:\\work\\license.cry"), "old");
        // Fatal, because the next line reads errors[0].
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("license.cry"), std::string::npos) << errors[0];
    }
}

TEST_F(ZipFixture, MissingMemberExtractsNothingAndSaysSo)
{
    Open(MakeZip({{"license.cry", "x"}}));
    EXPECT_EQ(ExtractOne("readme.cry"), 0);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("readme.cry"), std::string::npos);
}

// An extraction's problems are handed back, one per member, and never shown.
TEST_F(ZipFixture, ExtractionProblemsAreHandedBackNotShown)
{
    Open(MakeZip({{"license.cry", "x"}, {"readme.cry", "y"}}, "right", ZipCipher::Aes256), "wrong");
    zip.FSpecArgs = {"license.cry", "readme.cry"};
    const TZipBuilder::Extraction extraction = zip.Extract();
    EXPECT_EQ(extraction.extracted, 0);
    // Extract was called directly, so nothing has copied the problems into errors and anything
    // found there came through the callback.
    EXPECT_TRUE(errors.empty());
    ASSERT_EQ(extraction.problems.size(), 2u);
    EXPECT_NE(extraction.problems[0].find("license.cry"), std::string::npos) << extraction.problems[0];
    EXPECT_NE(extraction.problems[1].find("readme.cry"), std::string::npos) << extraction.problems[1];
}

TEST_F(ZipFixture, ExistingFileIsKeptWithoutOverwrite)
{
    Open(MakeZip({{"license.cry", "new"}}));
    world.WriteFile("C:\\work\\license.cry", "old");
    // Takes back the overwrite option that Open has just inserted; the second half of the test
    // puts it in again.
    zip.ExtrOptions.clear();
    EXPECT_EQ(ExtractOne("license.cry"), 0);
    EXPECT_EQ(world.ReadFile("C:\\work\\license.cry"), "old");
    zip.ExtrOptions.insert(TExtrOption::ExtrOverWrite);
    EXPECT_EQ(ExtractOne("license.cry"), 1);
    EXPECT_EQ(world.ReadFile("C:\\work\\license.cry"), "new");
}

TEST_F(ZipFixture, HostileMemberNamesAreNeverWritten)
{
    // The names cover parent steps with both slashes, a drive-relative path, rooted paths, a
    // subfolder, a bare parent directory and a control character.
    const std::vector<std::string> names = {"../evil.cry", "..\\evil.cry", "C:evil.cry", "/evil.cry",
                                            "\\evil.cry",  "sub/evil.cry", "..",        "ev\x01il.cry"};
    std::vector<ZipMember> members;
    for (const std::string& name : names)
        members.push_back({name, "evil"});
    Open(MakeZip(members));
    // Such members are still listed; they are refused only when extracted, with one problem for
    // each of the eight.
    EXPECT_EQ(zip.Count(), static_cast<int>(names.size()));
    EXPECT_EQ(ExtractOne("*"), 0);
    EXPECT_EQ(errors.size(), names.size());
    EXPECT_EQ(world.FilesNamedLike("evil"), std::vector<std::filesystem::path>());
}

TEST_F(ZipFixture, BadArchivesListNoMembersAndSaySo)
{
    const std::string good = MakeZip({{"license.cry", "some content"}, {"readme.cry", "more content"}});
    std::string damagedDirectory = good;
    // The central directory has one such header per member, so rfind hits the second member's. The
    // first header stays intact, and a count of 0 shows that a partly readable directory yields no
    // members at all.
    const size_t directory = damagedDirectory.rfind(std::string("PK\x01\x02", 4));
    ASSERT_NE(directory, std::string::npos);
    damagedDirectory[directory + 1] = 'X';
    const std::pair<const char*, std::string> cases[] = {
        {"not a zip", "this is plain text, not an archive"},
        {"empty file", ""},
        {"truncated", good.substr(0, good.size() / 2)},
        {"damaged central directory", damagedDirectory},
    };
    for (const auto& [what, bytes] : cases) {
        // Cleared before Open so that a message from opening, counting or extracting satisfies the
        // last check.
        errors.clear();
        Open(bytes);
        EXPECT_EQ(zip.Count(), 0) << what;
        EXPECT_EQ(ExtractOne("license.cry"), 0) << what;
        EXPECT_FALSE(errors.empty()) << what;
    }
}

TEST_F(ZipFixture, MissingArchiveHasNoMembersAndNoMessage)
{
    zip.SetFileName("C:\\dist\\absent.ilb");
    EXPECT_EQ(zip.Count(), 0);
    TZipBuilder unnamed(world.services(), [](const std::string&) {});
    EXPECT_EQ(unnamed.Count(), 0);
    EXPECT_TRUE(errors.empty());
}

TEST_F(ZipFixture, MissingUnzipLibraryIsReported)
{
    // Written directly instead of through PutDistribution, which every Open uses. The archive
    // itself is valid, so the count of 0 must come from the missing library.
    world.WriteFile(kArchivePath, MakeZip({{"license.cry", "x"}}));
    TZipBuilder fresh(world.services(), [this](const std::string& text) { errors.push_back(text); });
    fresh.SetFileName(kArchivePath);
    EXPECT_EQ(fresh.Count(), 0);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("UnzDll.dll"), std::string::npos);
}

TEST_F(ZipFixture, CopyFileReplacesTheTargetAndKeepsTheDate)
{
    world.WriteFile("C:\\dist\\setup.exe", "program");
    world.WriteFile("C:\\work\\setup.exe", "older");
    // Whole seconds: Windows keeps file times in steps of 100 ns only.
    const std::filesystem::file_time_type date =
        std::chrono::floor<std::chrono::seconds>(std::filesystem::file_time_type::clock::now() - std::chrono::hours(48));
    // Dating the source two days back means a copy stamped with the current time would fail the
    // comparison below.
    std::filesystem::last_write_time(world.Host("C:\\dist\\setup.exe"), date);
    EXPECT_EQ(zip.CopyFile("C:\\dist\\setup.exe", "C:\\work\\setup.exe"), 0);
    EXPECT_EQ(world.ReadFile("C:\\work\\setup.exe"), "program");
    EXPECT_EQ(std::filesystem::last_write_time(world.Host("C:\\work\\setup.exe")), date);
    // Success is 0 and failure a negative number.
    EXPECT_LT(zip.CopyFile("C:\\dist\\absent.exe", "C:\\work\\absent.exe"), 0);
}

TEST_F(ZipFixture, CopyOntoItselfLeavesTheFileIntact)
{
    world.WriteFile("C:\\dist\\setup.exe", "program");
    // Windows paths ignore case, so both name one file. Emptying the target before reading the
    // source would destroy the content.
    zip.CopyFile("C:\\dist\\setup.exe", "C:\\DIST\\SETUP.EXE");
    EXPECT_EQ(world.ReadFile("C:\\dist\\setup.exe"), "program");
}

}  // namespace
