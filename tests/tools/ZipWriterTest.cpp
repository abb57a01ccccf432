// The zip writer over real files in a temporary folder; what it writes is
// read back with libzip and taken apart field by field.
#include "tools/ZipWriter.h"

#include "tools/TempFolder.h"

#include <gtest/gtest.h>
#include <zip.h>
#include <zlib.h>

#include <random>

namespace fs = std::filesystem;

// Names the method in test output.
void PrintTo(ZipEncryption encryption, std::ostream* out)
{
    *out << (encryption == ZipEncryption::Aes256 ? "AES-256" : "PKWARE");
}

namespace {

const std::string kPassword = "zip-pass";
constexpr std::int64_t kTime = 1700000000;  // 2023-11-14 22:13:20 UTC

// Zip stores numbers with the low byte first: the bytes 50 4B 05 06 give 0x06054b50. The width is
// at most 4, the size of the result, and at() throws when the archive ends too early.
std::uint32_t Le(const std::string& bytes, std::size_t at, std::size_t width)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < width; ++i)
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes.at(at + i))) << (8 * i);
    return value;
}

// One member as both its headers give it, read from the archive's bytes.
struct RawMember {
    std::uint32_t madeBy, needed, flags, method, time, date, crc, packedSize, size, externalAttributes, offset;
    std::string name, extra;
    // The fields from "version needed" to the extra field, as the central
    // directory and the local header give them.
    std::string central, local;
    std::string packed;  // the bytes after the local header
};

// The members in the order of the central directory, and the totals as the end record states them.
struct RawArchive {
    std::vector<RawMember> members;
    std::uint32_t count = 0, directorySize = 0, directoryOffset = 0;
};

// Takes an archive without a comment apart; the test fails at what does not fit.
RawArchive Parse(const std::string& zip)
{
    RawArchive archive;
    // The end record has 22 bytes when no comment follows, so it can be found from the end without
    // a search.
    const std::size_t end = zip.size() - 22;
    EXPECT_EQ(Le(zip, end, 4), 0x06054b50u);
    archive.count = Le(zip, end + 10, 2);
    EXPECT_EQ(Le(zip, end + 8, 2), archive.count);
    archive.directorySize = Le(zip, end + 12, 4);
    archive.directoryOffset = Le(zip, end + 16, 4);
    // The directory must stop exactly where the end record starts, so nothing can lie between them
    // unnoticed.
    EXPECT_EQ(archive.directoryOffset + archive.directorySize, end);
    for (std::size_t at = archive.directoryOffset; at < end;) {
        EXPECT_EQ(Le(zip, at, 4), 0x02014b50u);
        RawMember m{};
        m.madeBy = Le(zip, at + 4, 2);
        m.needed = Le(zip, at + 6, 2);
        m.flags = Le(zip, at + 8, 2);
        m.method = Le(zip, at + 10, 2);
        m.time = Le(zip, at + 12, 2);
        m.date = Le(zip, at + 14, 2);
        m.crc = Le(zip, at + 16, 4);
        m.packedSize = Le(zip, at + 20, 4);
        m.size = Le(zip, at + 24, 4);
        const std::uint32_t nameLength = Le(zip, at + 28, 2), extraLength = Le(zip, at + 30, 2);
        EXPECT_EQ(Le(zip, at + 32, 2), 0u) << "comment";
        m.externalAttributes = Le(zip, at + 38, 4);
        m.offset = Le(zip, at + 42, 4);
        m.name = zip.substr(at + 46, nameLength);
        m.extra = zip.substr(at + 46 + nameLength, extraLength);
        // From offset 6 the directory entry has the same 26 bytes, version needed through extra
        // length, that the local header has from offset 4. Cut out this way, the two can be
        // compared as plain strings.
        m.central = zip.substr(at + 6, 26) + m.name + m.extra;
        EXPECT_EQ(Le(zip, m.offset, 4), 0x04034b50u);
        // Takes as many bytes as the directory's version has, so a local header with another name
        // or extra length shows up as a difference. The data begins right behind: 4 bytes of
        // signature, then these.
        m.local = zip.substr(m.offset + 4, m.central.size());
        m.packed = zip.substr(m.offset + 4 + m.central.size(), m.packedSize);
        archive.members.push_back(m);
        // The entry's comment length is left out because it was checked to be 0 above.
        at += 46 + nameLength + extraLength;
    }
    EXPECT_EQ(archive.members.size(), archive.count);
    return archive;
}

std::uint32_t Crc(const std::string& data)
{
    return static_cast<std::uint32_t>(
        crc32_z(crc32_z(0, nullptr, 0), reinterpret_cast<const Bytef*>(data.data()), data.size()));
}

// The standard fixes the numbers that mt19937 gives for a seed, so the same bytes come back on
// each platform and run.
std::string RandomBytes(std::size_t size, std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

// What libzip reads from member index with the password: its stat, and the
// data, or the libzip error code that stopped it.
struct LibzipRead {
    zip_stat_t stat{};
    std::string name;  // stat's own points into the closed archive
    int error = 0;
    std::string data;
};

// Steps that fail leave their code in error instead of ending the test, because some tests expect
// a failure. The member is opened even when its stat could not be read.
LibzipRead ReadWithLibzip(const fs::path& archive, zip_uint64_t index, const std::string& password)
{
    LibzipRead read;
    int code = 0;
    // ZIP_CHECKCONS makes libzip compare the directory with the local headers and refuse an
    // archive in which they disagree.
    zip_t* zip = zip_open(archive.string().c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (zip == nullptr) {
        read.error = code;
        return read;
    }
    if (zip_stat_index(zip, index, 0, &read.stat) == 0)
        read.name = read.stat.name;
    zip_file_t* file = zip_fopen_index_encrypted(zip, index, 0, password.c_str());
    if (file == nullptr)
        read.error = zip_error_code_zip(zip_get_error(zip));
    char block[65536];
    // n starts at 1 just to enter the loop; 0 marks the end of the data and a negative value an
    // error. A wrong CRC shows only at the end, so data may already hold bytes when error is set.
    for (zip_int64_t n = 1; file != nullptr && n > 0;) {
        n = zip_fread(file, block, sizeof block);
        if (n > 0)
            read.data.append(block, static_cast<std::size_t>(n));
        if (n < 0)
            read.error = zip_error_code_zip(zip_file_get_error(file));
    }
    // The member is closed before the archive it belongs to. zip_discard then closes the archive
    // without writing to it.
    if (file != nullptr)
        zip_fclose(file);
    zip_discard(zip);
    return read;
}

// Each TEST_P runs once for each encryption method, which GetParam gives.
class ZipWriterTest : public TempFolderTest, public ::testing::WithParamInterface<ZipEncryption> {
protected:
    // Member files named after the members, in a folder of their own.
    std::vector<ZipMemberFile> Members(const std::vector<std::pair<std::string, std::string>>& contents,
                                       const std::string& folder = "in")
    {
        fs::create_directories(dir / folder);
        std::vector<ZipMemberFile> members;
        for (const auto& [name, content] : contents)
            members.push_back({name, Write(folder + "/" + name, content)});
        return members;
    }

    // Writes and reads back at once. Calls that keep the default name overwrite the same out.zip,
    // so a later ReadWithLibzip on it sees the last one written.
    std::string Zip(const std::vector<ZipMemberFile>& members, const std::string& password = kPassword,
                    std::int64_t time = kTime, const std::string& name = "out.zip")
    {
        WriteZip(dir / name, members, password, GetParam(), time);
        return Read(dir / name);
    }

    bool Aes() const { return GetParam() == ZipEncryption::Aes256; }
};

TEST_P(ZipWriterTest, LibzipReadsEveryMemberWithItsDataAndCrc)
{
    // Sizes around the AES block and the writer's chunk of 1 MiB.
    std::vector<std::pair<std::string, std::string>> contents;
    // The last size, 2621443 bytes, fills two chunks and half of a third, with 3 bytes beyond a
    // whole AES block. The size also serves as seed, so a mix-up of members would show in the
    // data.
    for (const std::size_t size : {0, 1, 15, 16, 17, 1 << 20, (5 << 19) + 3})
        contents.emplace_back("m" + std::to_string(size) + ".cry", RandomBytes(size, static_cast<std::uint32_t>(size)));
    std::vector<double> shares;
    WriteZip(dir / "out.zip", Members(contents), kPassword, GetParam(), kTime,
             [&](double share) { shares.push_back(share); });

    for (std::size_t i = 0; i < contents.size(); ++i) {
        SCOPED_TRACE(contents[i].first);
        const LibzipRead read = ReadWithLibzip(dir / "out.zip", i, kPassword);
        EXPECT_EQ(read.error, 0);
        EXPECT_EQ(read.name, contents[i].first);
        EXPECT_EQ(read.stat.size, contents[i].second.size());
        EXPECT_EQ(read.stat.comp_method, ZIP_CM_STORE);
        EXPECT_EQ(read.stat.encryption_method, Aes() ? ZIP_EM_AES_256 : ZIP_EM_TRAD_PKWARE);
        EXPECT_EQ(read.stat.crc, Crc(contents[i].second));
        // Compared inside EXPECT_TRUE so that a failure does not print megabytes of random bytes.
        EXPECT_TRUE(read.data == contents[i].second);
    }
    ASSERT_FALSE(shares.empty());
    // The reported share may stay the same between calls but must never go back, and it has to end
    // at exactly 1.
    EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));
    EXPECT_DOUBLE_EQ(shares.back(), 1.0);
}

TEST_P(ZipWriterTest, WrongPasswordIsRefused)
{
    const auto members = Members({{"a.cry", "some secret content"}, {"b.cry", RandomBytes(5000, 1)}});
    Zip(members);
    // Near misses, one in another case and one a character short, and an unrelated password.
    for (const std::string wrong : {"Zip-pass", "zip-pas", "other password"}) {
        for (zip_uint64_t i = 0; i < members.size(); ++i) {
            // AES refuses at the verifier; PKWARE's one check byte may let a
            // wrong password through, and then the CRC stops the data.
            const LibzipRead read = ReadWithLibzip(dir / "out.zip", i, wrong);
            EXPECT_TRUE(read.error == ZIP_ER_WRONGPASSWD || (!Aes() && read.error == ZIP_ER_CRC)) << wrong << ": " << read.error;
        }
    }
}

TEST_P(ZipWriterTest, HeadersHoldOnlyWhatTheFormatNeeds)
{
    const std::string data = "the data of the member";
    auto members = Members({{"a.cry", data}, {"b.cry", ""}});
    // Shares the empty file of b.cry, so only a.cry has content in the loop below.
    members.push_back({"caf\xC3\xA9.cry", members[1].file});  // UTF-8, which bit 11 of the flags says
    const RawArchive archive = Parse(Zip(members));
    ASSERT_EQ(archive.members.size(), 3u);
    // AE-1: method 99 and the AES field, the real CRC; PKWARE: stored, 12 bytes of header.
    const std::string aesField("\x01\x99\x07\x00\x01\x00" "AE" "\x03\x00\x00", 11);
    for (const RawMember& m : archive.members) {
        SCOPED_TRACE(m.name);
        const std::string content = m.name == "a.cry" ? data : "";
        // Version 5.1 is what a reader needs for AES and 2.0 for the PKWARE cipher, each written
        // as ten times the number.
        EXPECT_EQ(m.needed, Aes() ? 51u : 20u);
        EXPECT_EQ(m.madeBy, m.needed) << "host 0 (MS-DOS), no host attributes";
        EXPECT_EQ(m.externalAttributes, 0u);
        // Bit 0 marks encryption, and bit 11, 0x800, marks a name in UTF-8; together they give
        // 0x801. A bit set without need would fail here too.
        EXPECT_EQ(m.flags, m.name == members[2].name ? 0x801u : 1u) << "encrypted; sizes in the header, no data descriptor";
        EXPECT_EQ(m.method, Aes() ? 99u : 0u);
        // An extra field has 4 bytes of id and size before its data, so a size of 7 makes 11
        // bytes. Their number is passed to the string because the field holds zero bytes, at which
        // a C string would end.
        EXPECT_EQ(m.extra, Aes() ? aesField : "") << "no time fields";
        EXPECT_EQ(m.crc, Crc(content));
        EXPECT_EQ(m.size, content.size());
        // AES adds a salt of 16 bytes, a verifier of 2 and an authentication code of 10; PKWARE
        // adds its header of 12. The 22 bytes of a.cry thus take 50 or 34, and an empty member
        // still takes 28 or 12.
        EXPECT_EQ(m.packedSize, content.size() + (Aes() ? 16 + 2 + 10 : 12));
        EXPECT_EQ(m.local, m.central);
    }
    // Every byte accounted for: local headers and data back to back, then the directory.
    EXPECT_EQ(archive.members[0].offset, 0u);
    // A local header has 30 fixed bytes and "a.cry" has 5. With AES this makes 30 + 5 + 11 + 50 =
    // 96, with PKWARE 30 + 5 + 0 + 34 = 69.
    EXPECT_EQ(archive.members[1].offset, 30 + 5 + archive.members[0].extra.size() + archive.members[0].packedSize);
    EXPECT_EQ(ReadWithLibzip(dir / "out.zip", 2, kPassword).name, members[2].name);
}

TEST_P(ZipWriterTest, EveryMemberCarriesTheGivenTimeAsDosDateAndTimeInUtc)
{
    const auto members = Members({{"a.cry", "a"}, {"b.cry", "b"}});
    // A DOS time is hour << 11 | minute << 5 | second / 2, so 22:13:20 gives 22 << 11 | 13 << 5 |
    // 10, which is 0xB1AA, and 22:13:21 gives the same. The year has 7 bits counted from 1980 and
    // so ends at 2107; times outside are moved to the nearer end instead of wrapping round to a
    // wrong year.
    const struct {
        std::int64_t time;
        std::uint32_t date, clock;
        const char* what;
    } cases[] = {
        {kTime, 0x576E, 0xB1AA, "2023-11-14 22:13:20"},
        {kTime + 1, 0x576E, 0xB1AA, "an odd second counts as the even one before"},
        {951827696, 0x285D, 0x645C, "2000-02-29 12:34:56"},
        {315532800, 0x0021, 0x0000, "1980-01-01 00:00:00, the earliest a zip holds"},
        {0, 0x0021, 0x0000, "1970 is held to 1980"},
        {-86400, 0x0021, 0x0000, "so is a time before 1970"},
        {4354819198, 0xFF9F, 0xBF7D, "2107-12-31 23:59:58, the latest a zip holds"},
        {4354819199 + 400 * 86400LL, 0xFF9F, 0xBF7D, "a later time is held to it"},
    };
    for (const auto& c : cases) {
        for (const RawMember& m : Parse(Zip(members, kPassword, c.time)).members) {
            EXPECT_EQ(m.date, c.date) << c.what;
            EXPECT_EQ(m.time, c.clock) << c.what;
        }
    }
}

// The first bytes of a member's data: the salt (AES) or the encryption header made from it (PKWARE).
std::string SaltPart(const RawArchive& archive, std::size_t index, bool aes)
{
    return archive.members.at(index).packed.substr(0, aes ? 16 : 12);
}

TEST_P(ZipWriterTest, SameInputsGiveTheSameBytesAndSaltsFollowPasswordAndContent)
{
    const std::vector<std::pair<std::string, std::string>> contents = {{"a.cry", RandomBytes(3000, 1)},
                                                                       {"b.cry", RandomBytes(70000, 2)}};
    const auto first = Members(contents, "first");
    const auto second = Members(contents, "second");
    // The second copies lie elsewhere and are a day newer: neither may show.
    for (const ZipMemberFile& m : second)
        fs::last_write_time(m.file, fs::last_write_time(m.file) + std::chrono::hours(24));
    const std::string zip = Zip(first, kPassword, kTime, "first.zip");
    // The whole archives are compared, so neither the path of a source file nor its own date may
    // reach any byte.
    EXPECT_TRUE(Zip(second, kPassword, kTime, "second.zip") == zip);

    const RawArchive base = Parse(zip);
    const RawArchive otherTime = Parse(Zip(first, kPassword, kTime + 3600));
    const RawArchive otherPassword = Parse(Zip(first, "other-pass"));
    auto changed = contents;
    // Flips a single bit in the second member and leaves the first as it was.
    changed[1].second[100] = static_cast<char>(changed[1].second[100] ^ 1);
    const RawArchive otherContent = Parse(Zip(Members(changed, "changed")));
    for (std::size_t i = 0; i < contents.size(); ++i) {
        // Had the salt been made from the time as well, all of the encrypted data would change
        // with it.
        EXPECT_TRUE(otherTime.members[i].packed == base.members[i].packed) << "the time changes the date fields only";
        EXPECT_NE(SaltPart(otherPassword, i, Aes()), SaltPart(base, i, Aes()));
    }
    // Each salt depends on its own member's content, so a change in the second must not show in
    // the first.
    EXPECT_EQ(SaltPart(otherContent, 0, Aes()), SaltPart(base, 0, Aes()));
    EXPECT_NE(SaltPart(otherContent, 1, Aes()), SaltPart(base, 1, Aes()));
    // out.zip holds the changed contents here because that archive was the last one written under
    // the default name.
    EXPECT_EQ(ReadWithLibzip(dir / "out.zip", 1, kPassword).data, changed[1].second);
}

// The names given here take the place of plain numbers in the list of tests.
INSTANTIATE_TEST_SUITE_P(BothMethods, ZipWriterTest,
                         ::testing::Values(ZipEncryption::Aes256, ZipEncryption::TraditionalPkware),
                         [](const auto& test) { return test.param == ZipEncryption::Aes256 ? "Aes256" : "Pkware"; });

class ZipWriterLimitTest : public TempFolderTest {
protected:
    // A file of the given size that takes no disk space.
    fs::path Sparse(const std::string& name, std::uintmax_t size) const
    {
        // The file must exist before it can be resized; the length then grows without data being
        // written.
        const fs::path file = Write(name, "");
        fs::resize_file(file, size);
        return file;
    }
};

TEST_F(ZipWriterLimitTest, WhatTheFormatCannotHoldIsRefusedBeforeAnythingIsWritten)
{
    const fs::path archive = dir / "out.zip";
    const fs::path small = Write("small", "x");
    // Puts a good archive in place, so that each refused call below can be shown to have left it
    // untouched.
    WriteZip(archive, {{"small.cry", small}}, kPassword, ZipEncryption::Aes256, kTime);
    const std::string earlier = Read(archive);
    // The content alone stays under the limit. AES adds 28 bytes and the local header for
    // "big.cry" 48, which still fits in the 100 left; the directory entry of 64 and the end record
    // of 22 then go past it.
    const fs::path almost4GiB = Sparse("almost4GiB", 0xFFFFFFFFu - 100);
    // Each half is 2 GiB and fits alone; two of them make exactly 4 GiB before any header.
    const fs::path half = Sparse("half", 0x80000000u);
    std::vector<ZipMemberFile> tooMany;
    // The count field has two bytes, and its highest value, 65535, is the mark for zip64, so one
    // member fewer is the most. The numbers serve as distinct names for the same small file.
    for (int i = 0; i < 65535; ++i)
        tooMany.push_back({std::to_string(i), small});
    fs::create_directory(dir / "folder");

    const struct {
        const char* what;
        std::vector<ZipMemberFile> members;
        fs::path target;
        const char* message;
    } cases[] = {
        {"a member near 4 GiB with its headers", {{"big.cry", almost4GiB}}, archive, "zip64 holds less than 4 GiB"},
        {"members over 4 GiB together", {{"a.cry", half}, {"b.cry", half}}, archive, "zip64 holds less than 4 GiB"},
        {"65535 members", tooMany, archive, "65535 members are more than the 65534"},
        {"an empty name", {{"", small}}, archive, "a member name must have 1 to 65535 bytes"},
        {"a name twice", {{"a.cry", small}, {"a.cry", small}}, archive, "two members are named \"a.cry\""},
        {"a missing file", {{"a.cry", dir / "missing"}}, archive, "for member \"a.cry\""},
        {"an archive path that names a folder", {{"a.cry", small}}, dir / "folder", "cannot write archive"},
    };
    // Counted after the test's own files and folder are in place, so a temporary file left behind
    // by a refused call changes the number.
    const auto before = std::distance(fs::directory_iterator(dir), {});
    for (const auto& c : cases) {
        try {
            WriteZip(c.target, c.members, kPassword, ZipEncryption::Aes256, kTime);
            ADD_FAILURE() << c.what << ": written";
        } catch (const ArchiveError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
        }
        EXPECT_EQ(Read(archive), earlier) << c.what;
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), {}), before) << c.what << ": a file was left";
        // The case that names a folder as its target must not put anything inside it either.
        EXPECT_TRUE(fs::is_empty(dir / "folder")) << c.what;
    }
}

TEST_F(ZipWriterLimitTest, HoldsTheMostMembersThatNeedNoZip64)
{
    const fs::path empty = Write("empty", "");
    std::vector<ZipMemberFile> members;
    // An empty file serves for all the members, so the test is about their number and not about
    // data.
    for (int i = 0; i < 65534; ++i)
        members.push_back({std::to_string(i), empty});
    const fs::path archive = dir / "out.zip";
    WriteZip(archive, members, kPassword, ZipEncryption::TraditionalPkware, kTime);
    int code = 0;
    zip_t* zip = zip_open(archive.string().c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    // Ends the test if the archive does not open, since the calls below need a valid handle.
    ASSERT_NE(zip, nullptr) << code;
    EXPECT_EQ(zip_get_num_entries(zip, 0), 65534);
    zip_discard(zip);
}

}  // namespace
