// UnzDll.dll loaded by full path, as the program loads it, over real zip
// archives that libzip writes into a temp folder.

#include "platform/unzdll/UnzDll.h"
#include "tools/ZipWriter.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace fs = std::filesystem;

namespace {

// Gives null when either the library or its one export cannot be found. The library stays loaded,
// because the function pointers in the table lead into it.
const UnzApi* LoadApi()
{
    using GetApi = const UnzApi* (*)();
#ifdef _WIN32
    HMODULE library = LoadLibraryA(ORLISTO_UNZDLL_PATH);
    auto get = library != nullptr
                   ? reinterpret_cast<GetApi>(reinterpret_cast<void*>(GetProcAddress(library, "UnzGetApi")))
                   : nullptr;
#else
    void* library = dlopen(ORLISTO_UNZDLL_PATH, RTLD_NOW | RTLD_LOCAL);
    auto get = library != nullptr ? reinterpret_cast<GetApi>(dlsym(library, "UnzGetApi")) : nullptr;
#endif
    return get != nullptr ? get() : nullptr;
}

const UnzApi& Api()
{
    // Loaded once, on first use. A failed load is remembered as null, so each later call throws as
    // well and no test goes on to use a null table.
    static const UnzApi* api = LoadApi();
    if (api == nullptr)
        throw std::runtime_error("cannot load " ORLISTO_UNZDLL_PATH);
    return *api;
}

// Reader over a FILE, as the program gives the library the archive's bytes.
int64_t ReadFile(void* context, void* buffer, uint64_t length)
{
    FILE* f = static_cast<FILE*>(context);
    const size_t n = std::fread(buffer, 1, static_cast<size_t>(length), f);
    // A short read is no error by itself: with 100 bytes left and 4096 asked for, this returns
    // 100, and at the end of the file 0. Only an error of the stream gives -1.
    return n < length && std::ferror(f) ? -1 : static_cast<int64_t>(n);
}
int SeekFile(void* context, int64_t offset, int whence)
{
#ifdef _WIN32
    // The 64-bit call is needed because long, which plain fseek takes, has 32 bits on Windows.
    return _fseeki64(static_cast<FILE*>(context), offset, whence);
#else
    return fseeko(static_cast<FILE*>(context), offset, whence);
#endif
}
int64_t TellFile(void* context)
{
#ifdef _WIN32
    return _ftelli64(static_cast<FILE*>(context));
#else
    return ftello(static_cast<FILE*>(context));
#endif
}

// Collects what the library writes; fails the call numbered failAt.
struct Sink {
    std::string data;
    size_t calls = 0;
    // The largest block taken so far, by which tests check that a member comes in pieces of
    // limited size.
    uint64_t biggest = 0;
    // With 0 no call fails, as calls is already 1 at the first comparison.
    size_t failAt = 0;
};
int Collect(void* context, const void* data, uint64_t length)
{
    Sink& sink = *static_cast<Sink*>(context);
    // The failing call is counted but adds no data, so calls tells whether the library came back
    // after it was refused.
    if (++sink.calls == sink.failAt)
        return 1;
    sink.biggest = std::max(sink.biggest, length);
    sink.data.append(static_cast<const char*>(data), static_cast<size_t>(length));
    return 0;
}

struct Member {
    std::string name;
    std::string data;
    zip_int32_t compression = ZIP_CM_STORE;
    zip_uint16_t encryption = ZIP_EM_NONE;
    // Used only together with an encryption; Write skips it for ZIP_EM_NONE.
    const char* password = nullptr;
};

std::string Slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Spit(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Reads a little-endian number of up to 4 bytes: 34 12 gives 0x1234. Without the cast to unsigned
// char a byte above 7F would fill the higher bits with ones. A position past the end throws.
uint32_t Le(const std::string& bytes, size_t at, size_t width)
{
    uint32_t v = 0;
    for (size_t i = 0; i < width; ++i)
        v |= static_cast<uint32_t>(static_cast<unsigned char>(bytes.at(at + i))) << (8 * i);
    return v;
}

// Offset of the central directory, from the end record (archives without a comment).
size_t CentralDirectory(const std::string& zip)
{
    // The end record is 22 bytes long and holds the offset at byte 16: in an archive of 1000 bytes
    // it is read from bytes 994 to 997.
    return Le(zip, zip.size() - 22 + 16, 4);
}

// Gives each test a folder of its own and one archive open at a time. archive_ reads through
// file_, so the two are opened and closed as a pair.
class UnzDllTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The random number keeps parallel or repeated runs of the same test out of each other's
        // folder.
        dir_ = fs::temp_directory_path() / ("unzdll-" + std::to_string(std::random_device{}()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override
    {
        // Must come before the folder is removed, since Windows does not delete a file that the C
        // library holds open.
        Close();
        fs::remove_all(dir_);
    }

    fs::path Write(const std::vector<Member>& members, const std::string& name = "test.zip")
    {
        // Windows replaces no file that is open: the earlier archive is closed first.
        Close();
        const fs::path path = dir_ / name;
        int err = 0;
        zip_t* zip = zip_open(path.string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
        if (zip == nullptr)
            throw std::runtime_error("zip_open");
        for (const Member& m : members) {
            // libzip borrows these bytes (the last argument 0 leaves them to the caller) and reads
            // them only in zip_close, so members must live until then.
            zip_source_t* src = zip_source_buffer(zip, m.data.data(), m.data.size(), 0);
            // The raw flag stores the name's bytes as given, with no check or conversion of their
            // encoding.
            const zip_int64_t i = zip_file_add(zip, m.name.c_str(), src, ZIP_FL_ENC_RAW);
            // The test for a negative index comes first, because the casts after it would turn -1
            // into a huge number.
            if (i < 0 || zip_set_file_compression(zip, static_cast<zip_uint64_t>(i), m.compression, 0) != 0 ||
                (m.encryption != ZIP_EM_NONE &&
                 zip_file_set_encryption(zip, static_cast<zip_uint64_t>(i), m.encryption, m.password) != 0))
                throw std::runtime_error(zip_strerror(zip));
        }
        // Compression, encryption and writing all happen here, so most failures show up at this
        // call and not at the ones above.
        if (zip_close(zip) != 0)
            throw std::runtime_error(zip_strerror(zip));
        return path;
    }

    fs::path WriteBytes(const std::string& bytes)
    {
        // The name is the same for each call, so a path returned earlier leads to the newest
        // bytes.
        const fs::path path = dir_ / "bytes.zip";
        Spit(path, bytes);
        return path;
    }

    // Opens through the library; the message of a refused archive lands in error_.
    UnzArchive* Open(const fs::path& path)
    {
        Close();
        file_ = std::fopen(path.string().c_str(), "rb");
        if (file_ == nullptr)
            throw std::runtime_error("fopen");
        const UnzReader reader{file_, ReadFile, SeekFile, TellFile};
        // If the library refuses an archive without writing a message, this word ends up in error_
        // and the comparison in the test shows it.
        char error[256] = "untouched";
        archive_ = Api().open(&reader, error, sizeof error);
        // Emptied on success, so that no message of an earlier archive stays behind.
        error_ = archive_ == nullptr ? error : "";
        return archive_;
    }

    void Close()
    {
        // The archive goes first, while the file its reader works on is still open. Both pointers
        // are then cleared, so that a second call does nothing; Write, Open and TearDown all rely
        // on that. Either one may be set without the other, as after a refused archive.
        if (archive_ != nullptr)
            Api().close(archive_);
        if (file_ != nullptr)
            std::fclose(file_);
        archive_ = nullptr;
        file_ = nullptr;
    }

    int Extract(int64_t index, const char* password, Sink& sink)
    {
        char error[256] = "untouched";
        // The password is passed on as it is, since null and "" are cases that the tests tell
        // apart from a wrong one.
        const int rc = Api().extract(archive_, index, password, Collect, &sink, error, sizeof error);
        error_ = rc != 0 ? error : "";
        return rc;
    }

    std::string Name(int64_t index)
    {
        char buffer[256];
        return Api().name(archive_, index, buffer, sizeof buffer) == 0 ? buffer : "<none>";
    }

    fs::path dir_;
    FILE* file_ = nullptr;
    UnzArchive* archive_ = nullptr;
    std::string error_;
};

std::string Text(size_t size)
{
    std::string s;
    // The fixed seed makes the text the same on each run and platform, and a shorter text is the
    // beginning of a longer one. The varying numbers keep blocks from being alike while the text
    // still compresses well.
    std::mt19937 random(42);
    while (s.size() < size)
        s += "line " + std::to_string(random() % 1000) + " of some text\n";
    // Cuts the last line to reach the exact size; for size 0 the loop does not run and the text is
    // empty.
    s.resize(size);
    return s;
}

TEST_F(UnzDllTest, ApiTableHasTheCurrentVersion)
{
    // One side comes from the loaded library and the other from the header this test was built
    // with, so a library left over from an older build is noticed.
    EXPECT_EQ(Api().version, UNZ_API_VERSION);
}

TEST_F(UnzDllTest, ListsNamesRawIncludingHostileOnes)
{
    // Names with "..", a drive or a leading slash come back byte for byte. The library neither
    // changes nor refuses them, so its callers cannot take a name for a path below their own
    // folder.
    const std::vector<std::string> names = {"readme.txt", "sub/dir/file.bin", "../../evil.txt", "C:\\windows\\evil.dll",
                                            "/etc/evil",  "..\\up.txt"};
    std::vector<Member> members;
    for (const auto& n : names)
        members.push_back({n, "x"});
    ASSERT_NE(Open(Write(members)), nullptr) << error_;
    ASSERT_EQ(Api().count(archive_), static_cast<int64_t>(names.size()));
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(Name(static_cast<int64_t>(i)), names[i]);

    char buffer[11];
    EXPECT_EQ(Api().name(archive_, 0, buffer, sizeof buffer), 0);  // "readme.txt" + NUL fits exactly
    EXPECT_STREQ(buffer, "readme.txt");
    // With 10 bytes there is no room for the NUL, and the call fails instead of giving a shortened
    // name.
    EXPECT_EQ(Api().name(archive_, 0, buffer, 10), -1);
    EXPECT_EQ(Api().name(archive_, -1, buffer, sizeof buffer), -1);
    EXPECT_EQ(Api().name(archive_, static_cast<int64_t>(names.size()), buffer, sizeof buffer), -1);
}

TEST_F(UnzDllTest, ExtractsStoredAndDeflatedMembers)
{
    // More than one block of 256 KiB (262144 bytes), so the stored member cannot arrive in a
    // single read.
    const std::string text = Text(300000);
    ASSERT_NE(Open(Write({{"stored.txt", text, ZIP_CM_STORE},
                          {"deflated.txt", text, ZIP_CM_DEFLATE},
                          {"empty.txt", "", ZIP_CM_DEFLATE}})),
              nullptr)
        << error_;
    for (int64_t i = 0; i < 3; ++i) {
        // A new sink for each member, because Collect appends to what is there.
        Sink sink;
        EXPECT_EQ(Extract(i, nullptr, sink), 0) << error_;
        EXPECT_EQ(sink.data, i == 2 ? "" : text) << Name(i);
    }
}

TEST_F(UnzDllTest, PasswordsOfTraditionalAndAesMembers)
{
    const std::string text = Text(5000);
    struct Case {
        zip_uint16_t encryption;
        const char* password;
        const char* message;  // empty when the member extracts
    };
    // For an encrypted member null and "" both count as no password; for a plain member any
    // password is ignored.
    const Case cases[] = {
        {ZIP_EM_TRAD_PKWARE, "s3cret", ""},
        {ZIP_EM_TRAD_PKWARE, "wrong", "wrong"},
        {ZIP_EM_TRAD_PKWARE, nullptr, "is encrypted and no password was given"},
        {ZIP_EM_TRAD_PKWARE, "", "is encrypted and no password was given"},
        {ZIP_EM_AES_256, "s3cret", ""},
        {ZIP_EM_AES_256, "wrong", "wrong"},
        {ZIP_EM_AES_256, nullptr, "is encrypted and no password was given"},
        {ZIP_EM_NONE, "s3cret", ""},
        {ZIP_EM_NONE, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.encryption) + " " + (c.password ? c.password : "(null)"));
        // Support depends on how libzip was built. Asked first, a missing method is reported as
        // such and not as a wrong answer of the library.
        ASSERT_TRUE(zip_encryption_method_supported(c.encryption, 0));
        ASSERT_NE(Open(Write({{"secret.cry", text, ZIP_CM_DEFLATE, c.encryption, "s3cret"}})), nullptr) << error_;
        Sink sink;
        const int rc = Extract(0, c.password, sink);
        if (*c.message == '\0') {
            EXPECT_EQ(rc, 0) << error_;
            EXPECT_EQ(sink.data, text);
        } else {
            EXPECT_EQ(rc, -1);
            // Only part of the message is compared. The password check of traditional encryption
            // is a single byte, which about one wrong password in 256 passes; the failure then
            // shows in the data, and the wording may differ.
            EXPECT_NE(error_.find(c.message), std::string::npos) << error_;
            EXPECT_NE(error_.find("\"secret.cry\""), std::string::npos) << error_;
        }
    }
}

// The install archive as the packaging tool writes it, read as the setup program reads it.
TEST_F(UnzDllTest, ExtractsWhatThePackagingToolWrites)
{
    const std::string text = Text(700001);  // beyond the library's block of 256 KiB
    Spit(dir_ / "data.cry", text);
    for (const ZipEncryption encryption : {ZipEncryption::Aes256, ZipEncryption::TraditionalPkware}) {
        SCOPED_TRACE(encryption == ZipEncryption::Aes256 ? "AES-256" : "PKWARE");
        // The second round replaces tool.zip, which the first one still has open.
        Close();
        WriteZip(dir_ / "tool.zip", {{"data.cry", dir_ / "data.cry"}}, "s3cret", encryption, 1700000000);
        ASSERT_NE(Open(dir_ / "tool.zip"), nullptr) << error_;
        EXPECT_EQ(Name(0), "data.cry");
        Sink sink;
        EXPECT_EQ(Extract(0, "s3cret", sink), 0) << error_;
        // Compared inside EXPECT_TRUE, so that a failure does not print two texts of 700001 bytes.
        EXPECT_TRUE(sink.data == text);
        Sink refused;
        // Differs from the right password in the case of one letter only.
        EXPECT_EQ(Extract(0, "S3cret", refused), -1);
        EXPECT_NE(error_.find(" wrong."), std::string::npos) << error_;
    }
}

// What libzip itself reads from a member: its error code (0 on success) and the data.
std::pair<int, std::string> LibzipRead(const fs::path& path, const char* password)
{
    int code = 0;
    // The consistency check makes libzip compare the directory with the members' own headers, and
    // code holds the reason when it refuses.
    zip_t* zip = zip_open(path.string().c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (zip == nullptr)
        return {code, ""};
    std::string data;
    zip_file_t* file = zip_fopen_index_encrypted(zip, 0, 0, password);
    // Taken at once, as the error belongs to the archive, which is discarded below. A password
    // that fails the verifier already ends here, before any data is read.
    if (file == nullptr)
        code = zip_error_code_zip(zip_get_error(zip));
    char block[4096];
    // n starts at 1 only to enter the loop. Reading has to go on until 0 or an error, because the
    // checksum and the authentication code are judged at the end of the data; a caller that
    // stopped early would miss the damage.
    for (zip_int64_t n = 1; file != nullptr && n > 0;) {
        n = zip_fread(file, block, sizeof block);
        if (n > 0)
            data.append(block, static_cast<size_t>(n));
        if (n < 0)
            code = zip_error_code_zip(zip_file_get_error(file));
    }
    if (file != nullptr)
        zip_fclose(file);
    // Discarding closes the archive without writing, which suits one opened for reading.
    zip_discard(zip);
    return {code, data};
}

// The library's message for libzip's error code on the member "data.bin".
std::string MessageFor(int libzipCode)
{
    switch (libzipCode) {
    case ZIP_ER_OK:
        return "";
    case ZIP_ER_WRONGPASSWD:
        return "The password for \"data.bin\" is wrong.";
    // All remaining codes share one message, so the comparison with the library tells success, a
    // wrong password and other failures apart, but not the kinds of damage. The wording fits
    // encrypted members only.
    default:
        return "The data of \"data.bin\" is damaged, or the password is wrong.";
    }
}

TEST_F(UnzDllTest, StoredAesMembersOfEveryStrengthAndSize)
{
    for (const zip_uint16_t method :
         {zip_uint16_t{ZIP_EM_AES_128}, zip_uint16_t{ZIP_EM_AES_192}, zip_uint16_t{ZIP_EM_AES_256}}) {
        // Sizes around the AES block, libzip's CRC limit of 20 bytes and the library's block of 256 KiB.
        for (const size_t size : {size_t{0}, size_t{1}, size_t{15}, size_t{16}, size_t{17}, size_t{19}, size_t{20},
                                  size_t{256 * 1024}, size_t{700001}}) {
            SCOPED_TRACE(std::to_string(method) + " " + std::to_string(size));
            const std::string text = Text(size);
            const fs::path path = Write({{"data.bin", text, ZIP_CM_STORE, method, "s3cret"}});
            ASSERT_NE(Open(path), nullptr) << error_;
            Sink sink;
            EXPECT_EQ(Extract(0, "s3cret", sink), 0) << error_;
            EXPECT_TRUE(sink.data == text);
            // The limit for stored members is 256 KiB a block; the one for deflated members,
            // tested further down, is 64 KiB.
            EXPECT_LE(sink.biggest, 256u * 1024u);
            // Reading the same archive with libzip shows that a failure above comes from the
            // library and not from how the archive was written.
            EXPECT_TRUE(LibzipRead(path, "s3cret") == std::make_pair(0, text));
        }
    }
}

// Damage to each part of a stored AES member gives the message that libzip's own reading implies.
TEST_F(UnzDllTest, DamagedStoredAesMembersFailAsInLibzip)
{
    const std::string text = Text(100000);
    const std::string zip = Slurp(Write({{"data.bin", text, ZIP_CM_STORE, ZIP_EM_AES_256, "s3cret"}}));
    // The member's header has 30 fixed bytes, with the lengths of the name and the extra field at
    // 26 and 28. With a name of 8 bytes and an extra field of 11, the data would begin at 49.
    const size_t data = 30 + Le(zip, 26, 2) + Le(zip, 28, 2);  // salt (16 bytes), verifier (2), data, code (10)
    // Counts everything from the salt to the code: 16 + 2 + 100000 + 10 = 100028.
    const size_t packed = Le(zip, 18, 4);
    const size_t central = CentralDirectory(zip);
    struct Case {
        const char* what;
        size_t at;            // byte flipped, or 0
        uint32_t packedSize;  // new packed size in both headers, or 0
        const char* password;
        const char* message;  // null where a random salt decides (a changed salt may pass the verifier)
    };
    // Positions follow the layout above: the verifier is at data + 16 and 17, the first data byte
    // at data + 18. The code fills the last 10 bytes, so the last data byte is at data + packed -
    // 11. The size 27 is one less than the 28 bytes that salt, verifier and code need together.
    const Case cases[] = {
        {"wrong password", 0, 0, "S3cret", "The password for \"data.bin\" is wrong."},
        {"salt", data + 3, 0, "s3cret", nullptr},
        {"verifier", data + 17, 0, "s3cret", "The password for \"data.bin\" is wrong."},
        {"first data byte", data + 18, 0, "s3cret", "The data of \"data.bin\" is damaged, or the password is wrong."},
        {"last data byte", data + packed - 11, 0, "s3cret",
         "The data of \"data.bin\" is damaged, or the password is wrong."},
        {"authentication code", data + packed - 1, 0, "s3cret",
         "The data of \"data.bin\" is damaged, or the password is wrong."},
        {"cut short", 0, static_cast<uint32_t>(packed - 7), "s3cret",
         "The data of \"data.bin\" is damaged, or the password is wrong."},
        {"shorter than salt, verifier and code", 0, 27, "s3cret",
         "The data of \"data.bin\" is damaged, or the password is wrong."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string damaged = zip;
        if (c.at != 0)
            damaged[c.at] = static_cast<char>(damaged[c.at] ^ 0x20);
        // Both headers get the same size, low byte first, because an archive whose headers
        // disagree is refused on opening and would never reach Extract.
        for (int i = 0; c.packedSize != 0 && i < 4; ++i) {
            damaged[18 + i] = static_cast<char>(c.packedSize >> (8 * i));
            damaged[central + 20 + i] = static_cast<char>(c.packedSize >> (8 * i));
        }
        const fs::path path = WriteBytes(damaged);
        ASSERT_NE(Open(path), nullptr) << error_;
        Sink sink;
        EXPECT_EQ(Extract(0, c.password, sink), -1);
        if (c.message != nullptr) {
            EXPECT_EQ(error_, c.message);
        }
        // For the changed salt this is the only check of the message: whether the password or the
        // data is blamed varies with the salt, but the library and libzip must agree on it.
        EXPECT_EQ(error_, MessageFor(LibzipRead(path, c.password).first));
    }
}

TEST_F(UnzDllTest, RefusesWhatIsNoZipArchive)
{
    struct Case {
        std::string bytes;
        const char* message;
    };
    // The last entry is the signature of an end record with nothing behind it; four right bytes
    // are not enough to count as a damaged archive.
    const Case cases[] = {
        {"", "The file is not a zip archive."},
        {"This is a plain text file, certainly no zip archive.\n", "The file is not a zip archive."},
        {std::string(1000, '\0'), "The file is not a zip archive."},
        {"PK\x05\x06", "The file is not a zip archive."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Open(WriteBytes(c.bytes)), nullptr);
        EXPECT_EQ(error_, c.message);
    }
}

TEST_F(UnzDllTest, RefusesTruncatedArchive)
{
    const std::string zip = Slurp(Write({{"a.txt", Text(4000), ZIP_CM_DEFLATE}, {"b.txt", Text(3000)}}));
    // The cuts fall inside the first member's header, after its fixed part, in the middle, before
    // and inside the directory, and before and inside the end record. Even one missing byte must
    // be noticed.
    for (const size_t keep : {size_t{0}, size_t{10}, size_t{30}, zip.size() / 2, CentralDirectory(zip),
                              CentralDirectory(zip) + 20, zip.size() - 22, zip.size() - 5, zip.size() - 1}) {
        SCOPED_TRACE(keep);
        EXPECT_EQ(Open(WriteBytes(zip.substr(0, keep))), nullptr);
        // From 10 bytes on, what is left still begins with a member's signature, so the archive is
        // called damaged; only the empty file has nothing to know it by.
        EXPECT_EQ(error_, keep == 0 ? "The file is not a zip archive." : "The zip archive is damaged or incomplete.");
    }
}

TEST_F(UnzDllTest, RefusesDamagedCentralDirectory)
{
    const std::string zip = Slurp(Write({{"first.txt", Text(4000), ZIP_CM_DEFLATE}, {"second.txt", Text(3000)}}));
    const size_t cd = CentralDirectory(zip);
    // An entry has 46 fixed bytes, then its name, extra field and comment, whose lengths are at
    // 28, 30 and 32. For "first.txt" with neither extra field nor comment the second entry would
    // begin at 55.
    const size_t second = 46 + Le(zip, cd + 28, 2) + Le(zip, cd + 30, 2) + Le(zip, cd + 32, 2);
    // Fields of the first entry that must agree with the member's own header, or locate it.
    const struct {
        const char* field;
        // Counted from the start of the directory, which the loop adds; that is why cd is taken
        // off the positions in the end record.
        size_t at;
    } cases[] = {{"signature", 0},
                 {"method", 10},
                 {"time", 12},
                 {"crc", 16},
                 {"packed size", 20},
                 {"size", 24},
                 {"name length", 28},
                 {"extra length", 30},
                 {"offset", 42},
                 {"name", 46},
                 {"second signature", second},
                 {"end record", zip.size() - 22 - cd},
                 {"entry count", zip.size() - 22 + 10 - cd},
                 {"directory offset", zip.size() - 22 + 16 - cd}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        std::string damaged = zip;
        // XOR with a value other than 0 changes the byte whatever it was, so no case can pass by
        // leaving the archive intact.
        damaged[cd + c.at] = static_cast<char>(damaged[cd + c.at] ^ 0x5A);
        EXPECT_EQ(Open(WriteBytes(damaged)), nullptr);
        EXPECT_EQ(error_, "The zip archive is damaged or incomplete.");
    }
}

TEST_F(UnzDllTest, ReportsDamagedMemberData)
{
    const std::string text = Text(20000);
    for (const zip_uint16_t encryption : {zip_uint16_t{ZIP_EM_NONE}, zip_uint16_t{ZIP_EM_AES_256}}) {
        for (const zip_int32_t compression : {ZIP_CM_STORE, ZIP_CM_DEFLATE}) {
            SCOPED_TRACE(std::to_string(encryption) + "/" + std::to_string(compression));
            std::string zip = Slurp(Write({{"data.bin", text, compression, encryption, "pw"}}));
            // The only member fills the space before the directory and its header is small, so
            // half of that offset lies well inside its data. The headers stay as they were:
            // opening succeeds and only extraction can find the damage.
            zip[CentralDirectory(zip) / 2] =
                static_cast<char>(zip[CentralDirectory(zip) / 2] ^ 0x01);  // inside the member's data
            ASSERT_NE(Open(WriteBytes(zip)), nullptr) << error_;
            Sink sink;
            EXPECT_EQ(Extract(0, "pw", sink), -1);
            EXPECT_EQ(error_, encryption == ZIP_EM_NONE
                                  ? "The data of \"data.bin\" is damaged."
                                  : "The data of \"data.bin\" is damaged, or the password is wrong.");
        }
    }
}

TEST_F(UnzDllTest, RefusesUnsupportedMethods)
{
    // Patches of the member's local header and its central directory entry.
    const struct {
        // The same field has different places in the two headers: the method is at 8 and 10, the
        // flags at 6 and 8. Both are changed alike, so the archive still opens and the refusal
        // comes from Extract.
        size_t local, central;
        char value;
        const char* message;
    } cases[] = {
        {8, 10, 98, "\"odd.bin\" is compressed with a method that is not supported."},  // PPMd
        {6, 8, 0x41, "\"odd.bin\" is encrypted with a method that is not supported."},  // strong encryption
    };
    for (const auto& c : cases) {
        std::string zip = Slurp(Write({{"odd.bin", "data"}}));
        zip[c.local] = c.value;
        zip[CentralDirectory(zip) + c.central] = c.value;
        ASSERT_NE(Open(WriteBytes(zip)), nullptr) << error_;
        Sink sink;
        EXPECT_EQ(Extract(0, "pw", sink), -1);
        EXPECT_EQ(error_, c.message);
    }
}

TEST_F(UnzDllTest, WriteFailureStopsAtOnce)
{
    ASSERT_NE(Open(Write({{"big.txt", Text(1000000), ZIP_CM_DEFLATE}})), nullptr) << error_;
    Sink sink;
    // Deflated data comes in blocks of at most 64 KiB, so 1000000 bytes need at least 16 calls and
    // the third is not the last. A count of exactly 3 then shows that nothing was written after
    // the refusal.
    sink.failAt = 3;
    EXPECT_EQ(Extract(0, nullptr, sink), -1);
    EXPECT_EQ(sink.calls, 3u);
    EXPECT_EQ(error_, "The data of \"big.txt\" could not be written (is the disk full?).");
}

TEST_F(UnzDllTest, LargeMemberStreamsInBlocks)
{
    const std::string text = Text(20 * 1024 * 1024);
    ASSERT_NE(Open(Write({{"large.txt", text, ZIP_CM_DEFLATE}})), nullptr) << error_;
    Sink sink;
    ASSERT_EQ(Extract(0, nullptr, sink), 0) << error_;
    EXPECT_TRUE(sink.data == text);
    EXPECT_LE(sink.biggest, 64u * 1024u);
    // Follows from the limit above: 20 MiB in blocks of at most 64 KiB takes 320 calls or more.
    EXPECT_GE(sink.calls, text.size() / (64 * 1024));
}

TEST_F(UnzDllTest, BadIndexOrArchive)
{
    ASSERT_NE(Open(Write({{"one.txt", "1"}})), nullptr) << error_;
    Sink sink;
    // Just below the range, just past the single member, and the largest value, where adding 1
    // would overflow.
    for (const int64_t index : {int64_t{-1}, int64_t{1}, INT64_MAX}) {
        EXPECT_EQ(Extract(index, nullptr, sink), -1);
        EXPECT_EQ(error_, "There is no archive member number " + std::to_string(index) + ".");
    }
    char error[64];
    EXPECT_EQ(Api().extract(nullptr, 0, nullptr, Collect, &sink, error, sizeof error), -1);
    EXPECT_EQ(Api().count(nullptr), 0);
    // The sink went through all the refused calls, so this shows that none of them wrote before it
    // failed.
    EXPECT_EQ(sink.calls, 0u);
}

TEST_F(UnzDllTest, ReadFailureOfTheReader)
{
    // Seeking works and the size is given as 1000, so the library has reason to read, and the read
    // fails. The message must then speak of reading and not call the file something other than a
    // zip archive.
    const UnzReader reader{nullptr, [](void*, void*, uint64_t) -> int64_t { return -1; },
                           [](void*, int64_t, int) { return 0; }, [](void*) -> int64_t { return 1000; }};
    char error[128];
    EXPECT_EQ(Api().open(&reader, error, sizeof error), nullptr);
    EXPECT_STREQ(error, "The zip archive could not be read.");
}

TEST_F(UnzDllTest, MessagesFitAnyBuffer)
{
    const fs::path notZip = WriteBytes("plain text");
    // Opened here and not through Open, which has a buffer of fixed size; TearDown closes it, as
    // file_ is set.
    file_ = std::fopen(notZip.string().c_str(), "rb");
    const UnzReader reader{file_, ReadFile, SeekFile, TellFile};
    const std::string full = "The file is not a zip archive.";
    for (const size_t size : {size_t{1}, size_t{2}, size_t{10}, full.size(), full.size() + 1}) {
        SCOPED_TRACE(size);
        // Eight marks behind the part the library is told about show any write past its end.
        std::vector<char> buffer(size + 8, '#');
        EXPECT_EQ(Api().open(&reader, buffer.data(), size), nullptr);
        // One byte goes to the NUL: size 1 gives "", size 10 gives "The file ", size 30 loses the
        // full stop and size 31 holds the whole message.
        EXPECT_EQ(std::string(buffer.data()), full.substr(0, size - 1));
        EXPECT_EQ(std::count(buffer.begin() + static_cast<std::ptrdiff_t>(size), buffer.end(), '#'), 8);
    }
}

}  // namespace
