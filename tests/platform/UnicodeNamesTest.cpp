// The program's text rule at its edges: UTF-8 inside, UTF-16 for Windows,
// Windows-1252 only where a stored format holds it (the installation record
// an earlier version wrote, the containers' names, the ANSI path of a shell
// link). The same tests run natively and under Wine.
#include "container/ContainerFormat.h"
#include "platform/util/Utf8.h"
#include "platform/util/Wildcard.h"
#include "platform/vcl/IniFiles.h"
#include "platform/winformats/Cp1252.h"
#include "platform/winformats/ShellLinkFile.h"
#include "support/PortWorld.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <sstream>

#ifdef _WIN32
#include "platform/util/WideText.h"

#include <windows.h>
#endif

namespace {

using sys::winformats::ShellLinkData;

struct Text {
    const char* label;
    std::string utf8;
    std::u16string utf16;
    // Counted in code points, neither bytes nor UTF-16 units: "x\U0001F3ACy" is 6 bytes and 4
    // units, but 3 characters.
    size_t characters;
};

// The shell link test picks entry 6 by its index as the one text that fits Windows-1252, so a new
// entry belongs after it or that index has to move too.
const Text kTexts[] = {
    {"Polish", "Za\u017C\u00F3\u0142\u0107 \u0141ukasz", u"Za\u017C\u00F3\u0142\u0107 \u0141ukasz", 13},
    {"Cyrillic", "\u041F\u0440\u043E\u0433\u0440\u0430\u043C\u043C\u044B",
     u"\u041F\u0440\u043E\u0433\u0440\u0430\u043C\u043C\u044B", 9},
    {"Greek", "\u03A0\u03C1\u03CC\u03B3\u03C1\u03B1\u03BC\u03BC\u03B1",
     u"\u03A0\u03C1\u03CC\u03B3\u03C1\u03B1\u03BC\u03BC\u03B1", 9},
    {"Japanese", "\u30A2\u30D7\u30EA\u52D5\u753B", u"\u30A2\u30D7\u30EA\u52D5\u753B", 5},
    {"BeyondTheBasicPlane", "x\U0001F3ACy", u"x\U0001F3ACy", 3},
    {"CombiningAccent", "Orle\u0301", u"Orle\u0301", 5},
    {"Windows1252", "Orl\u00E9t\u00E9 \u20AC", u"Orl\u00E9t\u00E9 \u20AC", 8},
};

TEST(Utf8, EveryScriptGoesToUtf16AndBackWhole)
{
    for (const Text& text : kTexts) {
        SCOPED_TRACE(text.label);
        // The result is an optional, so this also fails when the conversion refuses the text.
        EXPECT_EQ(util::Utf8ToUtf16(text.utf8), text.utf16);
        EXPECT_EQ(util::Utf16ToUtf8(text.utf16), text.utf8);
        EXPECT_EQ(util::CodePoints(text.utf8), text.characters);
    }
}

TEST(Utf8, BytesThatAreNoUtf8NameNothingAndShowAsReplacements)
{
    // Each entry breaks a different rule: E9 and C3 are lead bytes with nothing after them, 80 has
    // no lead byte, C0 AF spells "/" (2F) in two bytes instead of one, and F4 90 80 80 works out
    // to U+110000, one past the last code point.
    const std::pair<const char*, std::string> bad[] = {
        {"a Windows-1252 letter", "Orl\xE9"},
        {"a character cut short", "Orl\xC3"},
        {"a stray continuation byte", "a\x80z"},
        {"an overlong slash", "a\xC0\xAFz"},
        {"a point beyond U+10FFFF", "\xF4\x90\x80\x80"},
    };
    for (const auto& [what, bytes] : bad) {
        SCOPED_TRACE(what);
        // The strict conversion gives up on the whole string, while the one for display still
        // gives text, with U+FFFD somewhere in it. How many replacements appear is left open.
        EXPECT_EQ(util::Utf8ToUtf16(bytes), std::nullopt);
        EXPECT_NE(util::Utf8ToUtf16Shown(bytes).find(u'\uFFFD'), std::u16string::npos);
    }
}

TEST(Utf8, AnUnpairedSurrogateWindowsAllowsInANameGoesBothWays)
{
    // D83C is the first half of a pair and "b" is no second half. It is built from a number
    // because a literal may not name a surrogate. Strict UTF-8 has no form for it, so the two
    // conversions have to agree on one, and the round trip is what is pinned here.
    const std::u16string name = u"a" + std::u16string(1, char16_t{0xD83C}) + u"b";
    EXPECT_EQ(util::Utf8ToUtf16(util::Utf16ToUtf8(name)), name);
}

TEST(Wildcard, AQuestionMarkIsOneCharacterWhateverItsBytes)
{
    // The first letter is 2 bytes; the one on the next line is 4 bytes and also 2 UTF-16 units.
    // Matching by bytes or by units would fail one or both.
    EXPECT_TRUE(util::MatchesWildcard("\u0141.txt", "?.txt"));
    EXPECT_TRUE(util::MatchesWildcard("\U0001F3AC.txt", "?.txt"));
    // A matcher that counts bytes would accept this, as the letter has two of them.
    EXPECT_FALSE(util::MatchesWildcard("\u0141.txt", "??.txt"));
}

TEST(Cp1252, EveryByteIsALetterOfItsOwnBothWays)
{
    std::string bytes;
    // This takes in 81, 8D, 8F, 90 and 9D, to which Windows-1252 assigns no letter; they must
    // survive the round trip as well.
    for (int c = 1; c < 256; ++c)
        bytes += static_cast<char>(c);
    EXPECT_EQ(sys::winformats::Utf8ToCp1252(sys::winformats::Cp1252ToUtf8(bytes)), bytes);
    EXPECT_EQ(sys::winformats::Cp1252ToUtf8("\x80\xE9"), "\u20AC\u00E9");
    // One letter outside the code page refuses the whole text; the replacing form below puts a
    // single "?" for each such character, even for one of 4 bytes.
    EXPECT_EQ(sys::winformats::Utf8ToCp1252("\u0141ukasz"), std::nullopt);
    EXPECT_EQ(sys::winformats::Utf8ToCp1252Replacing("\u0141ukasz \U0001F3AC"), "?ukasz ?");
}

// The installation record, over the real file port.
class Record : public testing::Test {
protected:
    // The raw bytes, read past TIniFile, so that a test sees the encoding on disk and not only the
    // decoded value.
    std::string Bytes() const { return world.Read(path); }
    // A new TIniFile for each read takes the value from the file and not from an object that wrote
    // it before. A missing key gives "".
    std::string Install() { return TIniFile(*world.services().files, path).ReadString("Common", "Install", ""); }
    void Write(const std::string& value)
    {
        TIniFile(*world.services().files, path).WriteString("Common", "Install", value);
    }

    // Must stay ahead of path, whose initialiser calls it: members are initialised in the order of
    // their declaration.
    PortWorld world;
    const std::string path = world.Path("orlisto.cfg");
};

TEST_F(Record, AnEarlierVersionsWindows1252RecordReads)
{
    world.Write(path, "[Common]\r\nInstall=C:\\Orl\xE9t\xE9\\\r\n");
    EXPECT_EQ(Install(), "C:\\Orl\u00E9t\u00E9\\");
}

TEST_F(Record, ANameWithinWindows1252KeepsTodaysBytes)
{
    // The literal is split after \xE7 because the "a" that follows is a hex digit and would be
    // taken into the escape.
    world.Write(path,
                "[Options]\r\nLanguage=Fran\xE7"
                "ais\r\n");
    Write("C:\\Orl\u00E9t\u00E9\\");
    // The old section keeps its place and its E7 byte, and the new section goes to the end.
    EXPECT_EQ(Bytes(),
              "[Options]\r\nLanguage=Fran\xE7"
              "ais\r\n[Common]\r\nInstall=C:\\Orl\xE9t\xE9\\\r\n");
}

// Any other name turns the whole file into UTF-16 after its byte order mark,
// the Unicode form the private-profile functions of Windows read; it stays so.
TEST_F(Record, AnyOtherNameTurnsTheFileIntoUtf16ForGood)
{
    world.Write(path,
                "[Options]\r\nLanguage=Fran\xE7"
                "ais\r\n");
    const std::string name = "C:\\\u041F\u0440\u043E\u0433\u0440\u0430\u043C\u043C\u044B\\\U0001F3AC\\";
    Write(name);
    // The old value is converted with the rest: its byte E7 becomes the unit 00E7, so the two
    // encodings are not mixed.
    const std::u16string text =
        u"[Options]\r\nLanguage=Fran\u00E7ais\r\n[Common]\r\nInstall=" + *util::Utf8ToUtf16(name) + u"\r\n";
    std::string utf16 = "\xFF\xFE";
    // Low byte first, as the mark FF FE announces: U+041F is written as 1F 04.
    for (const char16_t unit : text)
        utf16 += {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
    EXPECT_EQ(Bytes(), utf16);
    EXPECT_EQ(Install(), name);
    EXPECT_EQ(TIniFile(*world.services().files, path).ReadString("Options", "Language", ""), "Fran\u00E7ais");

    // This value is plain ASCII and would fit Windows-1252 again, yet the mark has to stay.
    Write("C:\\Orlisto\\");
    EXPECT_EQ(Bytes().substr(0, 2), "\xFF\xFE");
    EXPECT_EQ(Install(), "C:\\Orlisto\\");
#ifdef _WIN32
    // What a Windows program reading it with the profile functions gets.
    Write(name);
    wchar_t value[1024];
    GetPrivateProfileStringW(L"Common", L"Install", L"", value, 1024, util::ToWideShown(path).c_str());
    EXPECT_EQ(util::FromWide(value), name);
#endif
}

TEST(ContainerName, IsWindows1252InTheHeaderAndUtf8Here)
{
    const std::string bytes = EncodeContainerHeader({0, "Orl\u00E9t\u00E9.txt", "D41D8CD98F00B204E9800998ECF8427E"});
    // Byte 0 is skipped; then come the length 0A and 10 name bytes. In UTF-8 the same name would
    // take 12 bytes, so the length shows the encoding too.
    EXPECT_EQ(bytes.substr(1, 11),
              "\x0A"
              "Orl\xE9t\xE9.txt");
    EXPECT_EQ(DecodeContainerHeader(bytes).name, "Orl\u00E9t\u00E9.txt");
    // A name that does not fit is refused outright and not stored with "?" in it.
    EXPECT_THROW(EncodeContainerHeader({0, "\u0141.txt", ""}), std::invalid_argument);
}

uint32_t LinkInfoHeaderSize(const std::string& link)
{
    const size_t info = 0x4C;  // no ID list
    // Takes the low two bytes of the size field, enough for the values 0x1C and 0x24. The casts
    // keep a byte above 7F from turning negative.
    return static_cast<unsigned char>(link[info + 4]) | static_cast<unsigned char>(link[info + 5]) << 8;
}

TEST(ShellLink, APathWithinWindows1252StaysAnAnsiPathAnyOtherIsUnicodeToo)
{
    ShellLinkData link;
    link.path = "C:\\Orl\u00E9t\u00E9\\orlisto.exe";
    std::string bytes = sys::winformats::WriteShellLink(link);
    // 0x1C is the header with ANSI paths only; 0x24 has 8 bytes more, for the offsets of the two
    // Unicode strings.
    EXPECT_EQ(LinkInfoHeaderSize(bytes), 0x1Cu);
    // The length 22 is the 21 characters of the path and its closing NUL, which a plain C string
    // would drop from the search.
    EXPECT_NE(bytes.find(std::string("C:\\Orl\xE9t\xE9\\orlisto.exe\0", 22)), std::string::npos);

    for (const Text& text : kTexts) {
        SCOPED_TRACE(text.label);
        link.path = "C:\\" + text.utf8 + "\\orlisto.exe";
        link.workingDirectory = "C:\\" + text.utf8 + "\\";
        link.description = text.utf8;
        bytes = sys::winformats::WriteShellLink(link);
        EXPECT_EQ(LinkInfoHeaderSize(bytes), text.utf8 == kTexts[6].utf8 ? 0x1Cu : 0x24u);
        // The whole structure is compared, so the working directory and the description must come
        // back as well as the path.
        EXPECT_EQ(sys::winformats::ReadShellLink(bytes), link);
    }
}

// The terminal takes a destination in any letters and shows it as typed.
TEST(Terminal, TakesAndShowsAnyLetters)
{
    TestWorld world;
    world.PutSampleDistribution();
    const std::string destination = "C:\\\u041F\u0440\u043E\u0433\u0440\u0430\u043C\u043C\u044B\\\u30A2\u30D7\u30EA";
    // Welcome, action, licence (its first screen, then the command), prerequisites,
    // the destination typed, the ready page, Exit.
    std::istringstream commands("n\nn\nn\nn\nd " + destination + "\nn\nx\n");
    std::ostringstream shown;
    HeadlessView view(commands, shown);
    EXPECT_EQ(Project1(world.services(), view), 0);
    EXPECT_NE(shown.str().find("DPath: [" + destination + "]"), std::string::npos) << shown.str();
    EXPECT_NE(shown.str().find("Destination directory is:"), std::string::npos);
    // The newline sets this apart from the prompt checked above, where "]" follows the path.
    EXPECT_NE(shown.str().rfind(destination + "\n"), std::string::npos) << "the ready page names it";
}

}  // namespace
