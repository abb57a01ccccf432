/*
 * Tests building, listing and checking the encrypted archive that holds one enciphered container
 * for each base name. The fixture writes a small product file for each name and describes it in a
 * manifest entry, and the tests build from these entries and compare what comes back by position.
 * Damaged or unencrypted members are put in with libzip directly, since the builder does not make
 * them. Failed builds are checked for what they leave on disk as well as for the exception.
 */
#include "tools/Archive.h"

#include "tools/TempFolder.h"

#include <cryptopp/default.h>
#include <cryptopp/filters.h>
#include <gtest/gtest.h>
#include <zip.h>

#include <cstdlib>

// Names the method in test output.
void PrintTo(ZipEncryption encryption, std::ostream* out) { *out << ZipEncryptionName(encryption); }

namespace {

const std::string kPassword = "zip-pass";
const std::string kPassphrase = "container-pass";
constexpr std::int64_t kTime = 1700000000;

class ArchiveTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        // Goes first, since the product files and the archive path below lie in the base fixture's
        // folder.
        TempFolderTest::SetUp();
        for (const std::string_view base : kContainerBaseNames) {
            const std::string name = std::string(base) + ".bin";
            // The logo alone gets kind 3, so a test can see that the kind is carried through and
            // is not just the default 0.
            entries.push_back({std::string(base), Write(name, "content of " + name), base == "logo" ? 3 : 0, name});
        }
        archive = dir / "orlinst.ilb";
    }

    std::vector<ManifestEntry> entries;
    std::filesystem::path archive;
};

// Runs each of its tests once for each encryption method.
class ArchiveEncryptionTest : public ArchiveTest, public ::testing::WithParamInterface<ZipEncryption> {};

TEST_P(ArchiveEncryptionTest, BuildsStoredEncryptedMembersThatVerify)
{
    BuildArchive(entries, archive, kPassword, kPassphrase, GetParam(), kTime);
    const auto members = ListArchive(archive);
    // An ASSERT, because the loop below indexes both lists by the same position.
    ASSERT_EQ(members.size(), entries.size());
    for (size_t i = 0; i < members.size(); ++i) {
        EXPECT_EQ(members[i].name, entries[i].baseName + ".cry");
        EXPECT_EQ(members[i].compression, ZIP_CM_STORE);
        EXPECT_EQ(members[i].encryption, GetParam() == ZipEncryption::Aes256 ? ZIP_EM_AES_256 : ZIP_EM_TRAD_PKWARE);
    }
    const ArchiveCheck check = VerifyArchive(archive, kPassword, kPassphrase);
    EXPECT_TRUE(check.Sound());
    ASSERT_EQ(check.members.size(), entries.size());
    // Position 10 is the logo's place in the base names. Its content, "content of logo.bin", is 11
    // + 8 = 19 bytes long.
    EXPECT_EQ(check.members[10].content.kind, 3);
    EXPECT_EQ(check.members[10].content.targetName, "logo.bin");
    EXPECT_EQ(check.members[10].content.contentSize, std::string("content of logo.bin").size());
}

INSTANTIATE_TEST_SUITE_P(BothMethods, ArchiveEncryptionTest,
                         ::testing::Values(ZipEncryption::Aes256, ZipEncryption::TraditionalPkware),
                         [](const auto& test) { return test.param == ZipEncryption::Aes256 ? "Aes256" : "Pkware"; });

TEST_F(ArchiveTest, VerifyNamesWrongSecretsForEveryMember)
{
    BuildArchive(entries, archive, kPassword, kPassphrase, StrongestZipEncryption(), kTime);
    // One secret is wrong at a time, and each has its own message: a wrong password already stops
    // at the zip member, while a wrong passphrase gets past that and fails in the container's key
    // check.
    const struct {
        std::string password, passphrase, message;
    } cases[] = {
        {"other", kPassphrase, "does not open with the archive password"},
        {kPassword, "other", "key check failed"},
    };
    for (const auto& [password, passphrase, message] : cases) {
        const ArchiveCheck check = VerifyArchive(archive, password, passphrase);
        EXPECT_FALSE(check.Sound());
        for (const MemberCheck& m : check.members)
            EXPECT_NE(m.problem.find(message), std::string::npos) << m.name << ": " << m.problem;
    }
}

// An archive put together by hand, to hold members the tool never makes.
void AddMember(zip_t* zip, const std::string& name, const std::string& bytes, bool encrypted)
{
    // libzip keeps only a pointer to the bytes and reads them in zip_close, so the caller's string
    // has to outlive this function.
    zip_source_t* source = zip_source_buffer(zip, bytes.data(), bytes.size(), 0);
    const zip_int64_t index = zip_file_add(zip, name.c_str(), source, 0);
    // A failure here leaves only this function; the calling test goes on.
    ASSERT_GE(index, 0);
    if (encrypted)
        zip_file_set_encryption(zip, static_cast<zip_uint64_t>(index), ZIP_EM_AES_256, kPassword.c_str());
}

TEST_F(ArchiveTest, VerifyFindsDamagedPlainAndMissingMembers)
{
    std::string good;
    // One real container is made and used for all three members, so they differ only in the damage
    // and the encryption.
    MakeContainer(entries[0].productFile, 0, "license.bin", dir / "c.cry", kPassphrase);
    good = Read(dir / "c.cry");
    std::string damaged = good;
    // Byte 30 lies behind the 8-byte salt and the 8-byte key check, so the passphrase is still
    // accepted and the damage shows only in the MAC.
    damaged[30] = static_cast<char>(damaged[30] ^ 1);

    int error = 0;
    zip_t* zip = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(zip, nullptr);
    AddMember(zip, "license.cry", good, true);
    AddMember(zip, "readme.cry", damaged, true);
    // The content is good, so the lack of encryption is the only thing to report.
    AddMember(zip, "release.cry", good, false);
    ASSERT_EQ(zip_close(zip), 0);

    const ArchiveCheck check = VerifyArchive(archive, kPassword, kPassphrase);
    ASSERT_EQ(check.members.size(), 3u);
    EXPECT_EQ(check.members[0].problem, "");
    EXPECT_NE(check.members[1].problem.find("MAC check failed"), std::string::npos) << check.members[1].problem;
    EXPECT_EQ(check.members[2].problem, "the member is not encrypted");
    // Three of the 17 base names are present, which leaves 14. They are reported in the order of
    // the list, so the first is the one after license, readme and release.
    EXPECT_EQ(check.missing.size(), 14u);
    EXPECT_EQ(check.missing.front(), "orlfilter2");
}

TEST_F(ArchiveTest, FailedBuildKeepsTheEarlierArchiveAndNoTemporaryFiles)
{
    BuildArchive(entries, archive, kPassword, kPassphrase, StrongestZipEncryption(), kTime);
    const std::string earlier = Read(archive);
    // TMPDIR is pointed at an empty folder of the test's own, so any temporary file left behind
    // can be seen there.
    const auto temp = dir / "tmp";
    std::filesystem::create_directory(temp);
    setenv("TMPDIR", temp.c_str(), 1);

    auto missing = entries;
    // The last of the 17 entries is the bad one, so a build that goes in order has handled the
    // others before it fails.
    missing[16].productFile = dir / "gone.exe";
    EXPECT_THROW(BuildArchive(missing, archive, kPassword, kPassphrase, StrongestZipEncryption(), kTime), ArchiveError);
    auto badName = entries;
    // A target name with a path is refused as an invalid argument, not as an ArchiveError.
    badName[8].targetName = "../evil.dll";
    EXPECT_THROW(BuildArchive(badName, archive, kPassword, kPassphrase, StrongestZipEncryption(), kTime),
                 std::invalid_argument);

    // Unset before the checks, so later tests use the usual temp folder again.
    unsetenv("TMPDIR");
    EXPECT_EQ(Read(archive), earlier);
    EXPECT_TRUE(std::filesystem::is_empty(temp));
    // 17 products, the archive and tmp make 19; a half-written archive beside the real one would
    // make it 20.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 19);   // products, archive, tmp
}

TEST_F(ArchiveTest, UnwritableArchiveIsAnError)
{
    // The cases are a folder that does not exist, a folder in place of the file, an archive that
    // is not there, and a file that is not a zip.
    EXPECT_THROW(BuildArchive(entries, dir / "no" / "a.ilb", kPassword, kPassphrase, StrongestZipEncryption(), kTime),
                 ArchiveError);
    EXPECT_THROW(BuildArchive(entries, dir, kPassword, kPassphrase, StrongestZipEncryption(), kTime), ArchiveError);
    EXPECT_THROW(ListArchive(dir / "none.ilb"), ArchiveError);
    EXPECT_THROW(VerifyArchive(Write("not.ilb", "not a zip archive"), kPassword, kPassphrase), ArchiveError);
}

}  // namespace
