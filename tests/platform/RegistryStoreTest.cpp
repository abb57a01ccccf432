/*
 * Tests the in-memory registry and its REGEDIT4 text form. Keys and values are built with
 * CreateKey and SetValue, turned into text by ToText or Save, and read back by LoadText or Load.
 * The fixture gives each test its own temporary folder and a real file port, so saving and loading
 * touch actual files. Besides the plain operations, the tests cover names that try to break the
 * text format, damaged input, and a save that fails halfway.
 */
#include "platform/winformats/RegistryStore.h"

#include "platform/posix/PosixFileSystem.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace sys::winformats {
namespace {

namespace fs = std::filesystem;
constexpr RegRoot kCr = RegRoot::ClassesRoot;

// Wraps text as a string value exactly as given, with no terminating null added to the data.
RegValue Sz(std::string text)
{
    return {kRegSz, std::move(text)};
}

class RegistryStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp needs the six X characters at the end and overwrites them in place, so pattern
        // holds the real folder name afterwards.
        std::string pattern = (fs::temp_directory_path() / "orlisto-reg-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Reads in binary so that line endings compare byte for byte. A file that can't be opened
    // yields an empty string.
    static std::string Read(const fs::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // The registry file is read and written through the file port, which
    // names a host path through drive Z:.
    bool Save(const RegistryStore& reg, const fs::path& file) { return reg.Save(files_, drives_.ToWindows(file)); }
    bool Load(RegistryStore& reg, const fs::path& file) { return reg.Load(files_, drives_.ToWindows(file)); }
    // Counts the direct entries, folders included, which is how a leftover temporary file shows
    // up.
    size_t FilesInDir() const
    {
        return static_cast<size_t>(
            std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
    }

    fs::path dir_;
    // The root lies outside the temporary folder, so paths in dir_ are named through Z:. It must
    // stay declared before files_, which is constructed from it.
    posix::DriveMap drives_{"/nonexistent-root"};
    posix::PosixFileSystem files_{drives_};
};

// The association entries as the install writes them.
RegistryStore Associated()
{
    // Each key is created before its value is set, because SetValue doesn't create keys. CreateKey
    // fills in the missing levels above, such as shell and open. The order here is also the order
    // ToText lists them in.
    RegistryStore reg;
    reg.CreateKey(kCr, ".orl");
    reg.SetValue(kCr, ".orl", "", Sz("Orlisto.Project"));
    reg.CreateKey(kCr, "Orlisto.Project\\shell\\open\\command");
    reg.SetValue(kCr, "Orlisto.Project\\shell\\open\\command", "",
                 Sz("C:\\Program Files\\Orlisto\\orlisto.exe \"%1\""));
    reg.CreateKey(kCr, "Orlisto.Project\\DefaultIcon");
    return reg;
}

TEST_F(RegistryStoreTest, NamesMatchWithoutCaseAndKeepTheirCase)
{
    RegistryStore reg = Associated();
    EXPECT_TRUE(reg.KeyExists(kCr, "ORLISTO.PROJECT\\Shell\\OPEN\\command"));
    EXPECT_FALSE(reg.KeyExists(RegRoot::LocalMachine, "Orlisto.Project"));
    // Creating an existing key succeeds and changes nothing: the list below still shows shell in
    // its first spelling, in order of creation.
    EXPECT_TRUE(reg.CreateKey(kCr, "orlisto.project\\SHELL"));
    EXPECT_EQ(reg.SubKeyNames(kCr, "orlisto.project"),
              (std::vector<std::string>{"shell", "DefaultIcon"}));

    EXPECT_TRUE(reg.SetValue(kCr, ".orl", "Content Type", Sz("a")));
    // Replaces the data of the same value. The name keeps the spelling it was first given, and the
    // default value is listed under an empty name.
    EXPECT_TRUE(reg.SetValue(kCr, ".ORL", "content type", Sz("b")));
    EXPECT_EQ(reg.ValueNames(kCr, ".orl"), (std::vector<std::string>{"", "Content Type"}));
    EXPECT_EQ(reg.GetValue(kCr, ".orl", "CONTENT TYPE"), Sz("b"));
    EXPECT_EQ(reg.GetValue(kCr, ".orl", ""), Sz("Orlisto.Project"));

    EXPECT_TRUE(reg.DeleteValue(kCr, ".orl", "content TYPE"));
    EXPECT_FALSE(reg.GetValue(kCr, ".orl", "Content Type"));
    EXPECT_FALSE(reg.DeleteValue(kCr, ".orl", "Content Type"));
}

TEST_F(RegistryStoreTest, ValuesNeedAnExistingKeyAndPathsNeedNames)
{
    RegistryStore reg;
    EXPECT_FALSE(reg.SetValue(kCr, "Missing", "", Sz("x")));
    EXPECT_FALSE(reg.KeyExists(kCr, "Missing"));
    // A leading, trailing or doubled backslash means an empty key name. The whole path is refused,
    // so Software isn't left behind as a half-made key.
    for (const char* bad : {"\\Software", "Software\\", "Software\\\\Microsoft"}) {
        EXPECT_FALSE(reg.CreateKey(kCr, bad)) << bad;
        EXPECT_FALSE(reg.KeyExists(kCr, bad)) << bad;
    }
    EXPECT_TRUE(reg.SubKeyNames(kCr, "").empty());

    std::string deep = "k";
    // The path starts with one level and the loop adds 511, which makes exactly 512. One more
    // level is refused.
    for (int i = 1; i < 512; ++i)
        deep += "\\k";
    EXPECT_TRUE(reg.CreateKey(kCr, deep));
    EXPECT_FALSE(reg.CreateKey(kCr, deep + "\\k"));  // Windows' limit of 512 levels
}

TEST_F(RegistryStoreTest, DeleteKeyRemovesTheWholeTreeAndNothingElse)
{
    RegistryStore reg = Associated();
    reg.CreateKey(kCr, "Orlisto.Project\\shell\\print\\command");  // added by others
    reg.CreateKey(kCr, "Orlisto.Project\\ShellEx\\{guid}");
    // Shares its beginning with the deleted key, so a delete that compared text prefixes would
    // take it too.
    reg.CreateKey(kCr, "Orlisto.ProjectX");

    EXPECT_TRUE(reg.DeleteKey(kCr, "orlisto.project"));
    for (const char* gone : {"Orlisto.Project", "Orlisto.Project\\shell\\open\\command",
                             "Orlisto.Project\\shell\\print", "Orlisto.Project\\ShellEx\\{guid}"})
        EXPECT_FALSE(reg.KeyExists(kCr, gone)) << gone;
    EXPECT_TRUE(reg.KeyExists(kCr, ".orl"));
    EXPECT_TRUE(reg.KeyExists(kCr, "Orlisto.ProjectX"));
    EXPECT_FALSE(reg.DeleteKey(kCr, "Orlisto.Project"));
    // The empty path stands for the root itself, which can't be deleted.
    EXPECT_FALSE(reg.DeleteKey(kCr, ""));
    EXPECT_TRUE(reg.DeleteKey(kCr, ".ORL"));
    EXPECT_EQ(reg.SubKeyNames(kCr, ""), std::vector<std::string>{"Orlisto.ProjectX"});
}

TEST_F(RegistryStoreTest, SavesReadableRegeditText)
{
    RegistryStore reg = Associated();
    // Dword data is held as four little-endian bytes, so 2A 00 00 00 is written as dword:0000002a.
    // The length is given explicitly because the literal contains zero bytes.
    reg.SetValue(kCr, "Orlisto.Project\\DefaultIcon", "Count",
                 {kRegDword, std::string("\x2A\0\0\0", 4)});
    reg.SetValue(kCr, "Orlisto.Project\\DefaultIcon", "Blob", {kRegBinary, "\x01\xFF"});
    // Keys come out depth first in order of creation, and levels without values still get a
    // section. The default value is written as @, and quotes and backslashes inside text are
    // escaped with a backslash.
    EXPECT_EQ(reg.ToText(), "REGEDIT4\n"
                            "\n[HKEY_CLASSES_ROOT\\.orl]\n"
                            "@=\"Orlisto.Project\"\n"
                            "\n[HKEY_CLASSES_ROOT\\Orlisto.Project]\n"
                            "\n[HKEY_CLASSES_ROOT\\Orlisto.Project\\shell]\n"
                            "\n[HKEY_CLASSES_ROOT\\Orlisto.Project\\shell\\open]\n"
                            "\n[HKEY_CLASSES_ROOT\\Orlisto.Project\\shell\\open\\command]\n"
                            "@=\"C:\\\\Program Files\\\\Orlisto\\\\orlisto.exe \\\"%1\\\"\"\n"
                            "\n[HKEY_CLASSES_ROOT\\Orlisto.Project\\DefaultIcon]\n"
                            "\"Count\"=dword:0000002a\n"
                            "\"Blob\"=hex:01,ff\n");
}

TEST_F(RegistryStoreTest, HostileNamesAndValuesSurviveSaveAndLoad)
{
    std::string allBytes;
    for (int c = 0; c < 256; ++c)
        allBytes += static_cast<char>(c);
    // The length of 32 keeps the zero byte inside the name. The line breaks and brackets would
    // start a false section if written raw, and %41 must come back as three characters, not as the
    // letter A.
    const std::string hostileKey = std::string("a]\n[HKEY_LOCAL_MACHINE]\r\"%41\0\x7F\xE9 ", 32);
    const std::string hostileName = "x\"=\"y\"\n\"z\\\"=@";
    const std::string keyPath = "Soft[ware]\\" + hostileKey;

    RegistryStore reg;
    ASSERT_TRUE(reg.CreateKey(RegRoot::CurrentUser, keyPath));
    // The default value and one named @ must stay apart. A value name may contain a backslash,
    // unlike a key name. A dword of three bytes has to keep its length, so it can't be written as
    // an ordinary four-byte number.
    const std::pair<std::string, RegValue> values[] = {
        {"", Sz("line1\r\nline2\\ \"q\"")},
        {"@", Sz(allBytes)},
        {hostileName, Sz("\n[HKEY_LOCAL_MACHINE\\Evil]\n\"v\"=\"1\"")},
        {allBytes.substr(1), {kRegBinary, allBytes}},
        {"empty", {kRegBinary, ""}},
        {"dword", {kRegDword, "\x01\x02\x03\x04"}},
        {"short dword", {kRegDword, "\x01\x02\x03"}},
        {"multi", {7, std::string("a\0b\0\0", 5)}},
    };
    for (const auto& [name, value] : values)
        ASSERT_TRUE(reg.SetValue(RegRoot::CurrentUser, keyPath, name, value));
    ASSERT_TRUE(reg.CreateKey(RegRoot::Users, "100%\\%%"));

    const fs::path file = dir_ / "registry.reg";
    ASSERT_TRUE(Save(reg, file));
    RegistryStore loaded;
    ASSERT_TRUE(Load(loaded, file));
    EXPECT_EQ(loaded.ToText(), reg.ToText());
    EXPECT_EQ(loaded.SubKeyNames(RegRoot::CurrentUser, "Soft[ware]"),
              std::vector<std::string>{hostileKey});
    for (const auto& [name, value] : values)
        EXPECT_EQ(loaded.GetValue(RegRoot::CurrentUser, keyPath, name), value) << name;
    EXPECT_TRUE(loaded.KeyExists(RegRoot::Users, "100%\\%%"));
    // Had any hostile text been taken for a section header, keys or values would now appear under
    // LocalMachine.
    EXPECT_TRUE(loaded.SubKeyNames(RegRoot::LocalMachine, "").empty());
    EXPECT_TRUE(loaded.ValueNames(RegRoot::LocalMachine, "").empty());
}

TEST_F(RegistryStoreTest, MissingFileLoadsEmpty)
{
    RegistryStore reg = Associated();
    // Loading replaces the contents instead of adding to them, so a missing file counts as success
    // and empties the store.
    EXPECT_TRUE(Load(reg, dir_ / "none.reg"));
    EXPECT_TRUE(reg.SubKeyNames(kCr, "").empty());
    EXPECT_FALSE(Load(reg, dir_));  // a folder can't be read
}

TEST_F(RegistryStoreTest, DamagedLinesAreSkippedAndReported)
{
    // Each entry is placed between two good sections. Where it is a broken key header, the value
    // under it must be dropped, not added to the key before. The %5c case would put a backslash
    // inside a single key name.
    const char* damaged[] = {
        "\"unterminated\"=\"text",
        "\"bad escape\"=\"\\q\"",
        "\"odd hex\"=hex:0",
        "\"trailing comma\"=hex:01,",
        "\"long dword\"=dword:123456789",
        "\"no type\"=hex():01",
        "\"nothing\"=",
        "name=\"no quotes\"",
        "[HKEY_NOWHERE\\Key]\n\"v\"=\"under a damaged key\"",
        "[HKEY_CURRENT_USER\\Good\\%zz]\n\"v\"=\"under a damaged key\"",
        "[HKEY_CURRENT_USER\\Good\\a%5cb]\n\"v\"=\"under a damaged key\"",
        "[HKEY_CURRENT_USER\\\\Good]\n\"v\"=\"under a damaged key\"",
        "[HKEY_CURRENT_USER\\Good",
    };
    for (const char* line : damaged) {
        // CRLF and LF endings are mixed on purpose. dword:2 shows that fewer than eight digits are
        // accepted, while the nine digits of the long dword are not.
        const std::string text = "REGEDIT4\r\n[HKEY_CURRENT_USER\\Good]\r\n\"kept\"=\"1\"\r\n" +
                                 std::string(line) +
                                 "\n[HKEY_CURRENT_USER\\After]\n\"kept\"=dword:2\n";
        RegistryStore reg;
        EXPECT_FALSE(reg.LoadText(text)) << line;
        // A damaged line costs only itself: the value before it and the section after it are still
        // loaded, though the result is false.
        EXPECT_EQ(reg.ValueNames(RegRoot::CurrentUser, "Good"), std::vector<std::string>{"kept"})
            << line;
        EXPECT_TRUE(reg.SubKeyNames(RegRoot::CurrentUser, "Good").empty()) << line;
        EXPECT_EQ(reg.GetValue(RegRoot::CurrentUser, "After", "kept"),
                  (RegValue{kRegDword, std::string("\x02\0\0\0", 4)}))
            << line;
    }

    RegistryStore reg;
    // A missing header line is reported, yet the key below it is still loaded. A caller can't take
    // false to mean that the store is empty.
    EXPECT_FALSE(reg.LoadText("[HKEY_CURRENT_USER\\NoHeader]\n"));
    EXPECT_TRUE(reg.KeyExists(RegRoot::CurrentUser, "NoHeader"));
    EXPECT_FALSE(reg.LoadText("REGEDIT4\n\"before any key\"=\"1\"\n"));
    EXPECT_TRUE(reg.LoadText("REGEDIT4\n; comment\n\n"));
}

TEST_F(RegistryStoreTest, FailedSaveLeavesTheOldFileWhole)
{
    const fs::path file = dir_ / "registry.reg";
    ASSERT_TRUE(Save(Associated(), file));
    const std::string before = Read(file);

    RegistryStore bigger = Associated();
    // Makes the text larger than the 1024-byte limit set below, so the write has to fail partway.
    bigger.SetValue(kCr, ".orl", "Big", Sz(std::string(4096, 'x')));

    // A file size limit makes the write of the new file fail, as a full disk would.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Lowers the soft limit only. The hard limit stays as it was, so the old value can be restored
    // without privileges.
    rlimit small = old;
    small.rlim_cur = 1024;
    // By default SIGXFSZ ends the process when the limit is passed. Ignored, it lets the write
    // return an error instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is checked only after the limit is lifted, since the limit covers the whole
    // process and could also cut off test output written to a file.
    const bool saved = Save(bigger, file);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(saved);
    EXPECT_EQ(Read(file), before);
    EXPECT_EQ(FilesInDir(), 1u);  // no new file left behind

    EXPECT_FALSE(Save(bigger, dir_ / "missing" / "registry.reg"));
    fs::create_directories(dir_ / "folder" / "inside");
    EXPECT_FALSE(Save(bigger, dir_ / "folder"));  // can't replace a folder
    // The two entries are registry.reg and the folder, so neither failed save left a temporary
    // file in dir_.
    EXPECT_EQ(FilesInDir(), 2u);

    ASSERT_TRUE(Save(bigger, file));
    RegistryStore loaded;
    ASSERT_TRUE(Load(loaded, file));
    EXPECT_EQ(loaded.ToText(), bigger.ToText());
}

}  // namespace
}  // namespace sys::winformats
