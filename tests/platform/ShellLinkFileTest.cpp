/*
 * Tests the reader and writer of Windows shortcut files. Most tests build a ShellLinkData, pass it
 * through WriteShellLink and compare the result of ReadShellLink with the original. Others check
 * the written bytes at fixed offsets, or assemble links by hand to reach forms that the tests
 * don't get from the writer, such as ANSI strings and an ID list. The rest damage or shorten a
 * good link and expect the reader to return nothing. Le32, Put32 and Utf16 encode and decode
 * fields independently of the code under test.
 */
#include "platform/util/Utf8.h"
#include "platform/winformats/ShellLinkFile.h"

#include <gtest/gtest.h>

#include <functional>

namespace sys::winformats {
namespace {

// The tests below hard-code sizes that follow from these texts. The path has 34 characters (0x22)
// and the working directory 25 (0x19), so changing either means updating those numbers.
ShellLinkData UninstallLink()
{
    ShellLinkData link;
    link.path = "C:\\Program Files\\Orlisto\\setup.exe";
    link.description = "Uninstall";
    link.arguments = "/u";
    link.iconLocation = link.path;
    link.iconIndex = 0;
    link.workingDirectory = "C:\\Program Files\\Orlisto\\";
    return link;
}

// Builds the number from the highest byte down. The cast to unsigned char keeps bytes from 0x80 up
// from being sign-extended, and at() throws if the field runs past the end.
uint32_t Le32(const std::string& b, size_t at)
{
    uint32_t v = 0;
    for (size_t i = 4; i-- > 0;)
        v = v << 8 | static_cast<unsigned char>(b.at(at + i));
    return v;
}

// Overwrites four bytes in place, lowest first, so 0x24 becomes 24 00 00 00. The string must
// already be long enough.
void Put32(std::string& b, size_t at, uint32_t v)
{
    for (size_t i = 0; i < 4; ++i)
        b.at(at + i) = static_cast<char>(v >> (8 * i) & 0xFF);
}

// Low byte first, with neither count nor terminator; callers add whichever the field needs.
std::string Utf16(std::u16string_view text)
{
    std::string out;
    for (char16_t u : text)
        out += {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
    return out;
}

TEST(ShellLinkFile, FieldsSurviveWriteAndRead)
{
    ShellLinkData odd;
    odd.path = "Z:\\home\\u\\dist\\x.exe";
    for (char16_t c = 1; c < 256; ++c)
        odd.description += util::Utf16ToUtf8(std::u16string(1, c));  // every Latin-1 letter, U+0080-U+009F too
    odd.description += "\u20AC\u0141\u03A9\u042F\u30A2\U0001F3AC";   // and beyond
    odd.arguments = "\"%1\" /x";
    // A negative index has to survive being stored in a 32-bit field.
    odd.iconIndex = -3;
    odd.showCommand = 7;
    odd.hotkey = 0x0641;
    ShellLinkData orlisto = UninstallLink();
    orlisto.path = orlisto.iconLocation = "C:\\Program Files\\Orlisto\\orlisto.exe";
    orlisto.description = "Orlisto";
    orlisto.arguments.clear();

    // The orlisto link has no arguments and the last one has no texts at all, so absent fields
    // must read back as empty.
    for (const ShellLinkData& link : {UninstallLink(), orlisto, odd, ShellLinkData{}}) {
        SCOPED_TRACE(link.description);
        EXPECT_EQ(ReadShellLink(WriteShellLink(link)), link);
    }
}

TEST(ShellLinkFile, BytesFollowTheDocumentedLayout)
{
    const ShellLinkData link = UninstallLink();
    const std::string b = WriteShellLink(link);

    // ShellLinkHeader: size, LinkCLSID, LinkFlags = HasLinkInfo | HasName |
    // HasWorkingDir | HasArguments | HasIconLocation | IsUnicode.
    EXPECT_EQ(b.substr(0, 20),
              std::string("\x4C\0\0\0\x01\x14\x02\0\0\0\0\0\xC0\0\0\0\0\0\0\x46", 20));
    // 0xF6 is 0x02 + 0x04 + 0x10 + 0x20 + 0x40 + 0x80. The unset bits 0x01 and 0x08 mean no ID
    // list and no relative path.
    EXPECT_EQ(Le32(b, 0x14), 0xF6u);
    EXPECT_EQ(Le32(b, 0x38), 0u);                          // icon index
    EXPECT_EQ(Le32(b, 0x3C), 1u);                          // SW_SHOWNORMAL
    EXPECT_EQ(b.substr(0x40, 12), std::string(12, '\0'));  // hotkey, reserved

    // LinkInfo: VolumeID and LocalBasePath, no network part.
    const size_t info = 0x4C;
    EXPECT_EQ(Le32(b, info + 4), 0x1Cu);
    EXPECT_EQ(Le32(b, info + 8), 1u);
    // Offsets stored in LinkInfo count from the start of LinkInfo, not of the file.
    const size_t volume = info + Le32(b, info + 12);
    EXPECT_GT(Le32(b, volume), 0x10u);
    EXPECT_EQ(Le32(b, volume + 4), 3u);  // DRIVE_FIXED
    EXPECT_EQ(b.substr(info + Le32(b, info + 16), link.path.size() + 1), link.path + '\0');
    EXPECT_EQ(Le32(b, info + 20), 0u);
    EXPECT_EQ(b.at(info + Le32(b, info + 24)), '\0');  // empty CommonPathSuffix

    // StringData in Unicode, in the format's order, then the terminal block.
    const std::string strings = std::string("\x09\0", 2) + Utf16(u"Uninstall") +
                                std::string("\x19\0", 2) + Utf16(u"C:\\Program Files\\Orlisto\\") +
                                std::string("\x02\0", 2) + Utf16(u"/u") + std::string("\x22\0", 2) +
                                Utf16(u"C:\\Program Files\\Orlisto\\setup.exe") +
                                std::string(4, '\0');
    // LinkInfo begins with its own size, so adding that leads to the strings. Their counts are in
    // characters, not bytes: 9 for Uninstall, which takes 18 bytes. Comparing to the end also
    // shows that nothing follows the terminal block.
    EXPECT_EQ(b.substr(info + Le32(b, info)), strings);
}

TEST(ShellLinkFile, TextsAreUnicodeStrings)
{
    ShellLinkData link;
    link.description = "Caf\u00E9 \u20AC \u0141\u00F3d\u017A \U0001F3AC";
    EXPECT_NE(WriteShellLink(link).find(Utf16(u"Caf\u00E9 \u20AC \u0141\u00F3d\u017A \U0001F3AC")), std::string::npos);
}

// A link whose LinkInfo holds its path in Unicode only, base and suffix apart.
std::string LinkWithUnicodePath(std::u16string_view base, std::u16string_view suffix)
{
    std::string b = std::string("\x4C\0\0\0\x01\x14\x02\0\0\0\0\0\xC0\0\0\0\0\0\0\x46", 20);
    b += std::string("\x82\0\0\0", 4);  // HasLinkInfo, IsUnicode
    // The first 24 bytes are written, so this pads the header to its full 0x4C.
    b += std::string(0x4C - 0x18, '\0');
    // The longer header of 0x24 bytes has room for the two Unicode offsets at 28 and 32. The ANSI
    // path offset at 16 stays zero.
    std::string info(0x24, '\0');
    const auto baseAt = static_cast<uint32_t>(info.size());
    info += Utf16(base) + std::string(2, '\0');
    const auto suffixAt = static_cast<uint32_t>(info.size());
    info += Utf16(suffix) + std::string(2, '\0');
    // The size can be filled in only now that both strings are appended.
    Put32(info, 0, static_cast<uint32_t>(info.size()));
    Put32(info, 4, 0x24);
    Put32(info, 8, 1);
    Put32(info, 28, baseAt);
    Put32(info, 32, suffixAt);
    return b + info + std::string(4, '\0');
}

// Base path and suffix are one text: a character split between them (a
// surrogate pair) reads whole, and the link writes and reads back the same.
TEST(ShellLinkFile, APathSplitInsideACharacterReadsWholeAndWritesBackTheSame)
{
    // D83D and DE00 together form U+1F600. Converted separately, each half would be an invalid
    // lone surrogate, so the parts must be joined before conversion.
    const auto link = ReadShellLink(LinkWithUnicodePath(u"C:\\a\xD83D", u"\xDE00.exe"));
    ASSERT_TRUE(link);
    EXPECT_EQ(link->path, "C:\\a\U0001F600.exe");
    EXPECT_EQ(ReadShellLink(WriteShellLink(*link)), link);
}

TEST(ShellLinkFile, ReadsLinksWithIdListAnsiStringsUnicodePathAndExtraData)
{
    std::string b = std::string("\x4C\0\0\0\x01\x14\x02\0\0\0\0\0\xC0\0\0\0\0\0\0\x46", 20);
    // 0x5F leaves out 0x20, so there are no arguments, and 0x80, so string counts are in bytes.
    b += std::string("\x5F\0\0\0", 4);  // HasIdList, HasLinkInfo, HasName, HasRelativePath,
                                        // HasWorkingDir, HasIconLocation; ANSI strings
    b += std::string(0x4C - 0x18, '\0');
    Put32(b, 0x38, 2);
    Put32(b, 0x3C, 3);
    b += std::string("\x04\0\x02\0\x1F\x50", 6);  // ID list of 4 bytes, skipped

    // Deliberately differs from the Unicode path, so the result shows which of the two the reader
    // prefers.
    const std::string ansiPath("C:\\X\0", 5);
    const std::string unicodePath = Utf16(u"C:\\Caf\u00E9\\") + std::string(2, '\0');
    const std::string unicodeSuffix = Utf16(u"a.exe") + std::string(2, '\0');
    std::string info(0x24, '\0');
    // The ANSI part takes 6 bytes, 5 for the path with its null and 1 for an empty suffix. The
    // Unicode path takes 18: eight characters of two bytes plus a two-byte null.
    const uint32_t ansiAt = 0x24, unicodeAt = ansiAt + 6, suffixAt = unicodeAt + 18;
    info += ansiPath + std::string(1, '\0') + unicodePath + unicodeSuffix;
    Put32(info, 0, static_cast<uint32_t>(info.size()));
    Put32(info, 4, 0x24);
    Put32(info, 8, 1);
    Put32(info, 16, ansiAt);
    Put32(info, 24, ansiAt + 5);
    Put32(info, 28, unicodeAt);
    Put32(info, 32, suffixAt);
    b += info;
    // Name, relative path, working directory and icon follow in this fixed order. The relative
    // path must be stepped over for the later ones to be read correctly.
    b += std::string("\x04\0Help", 6) + std::string("\x03\0rel", 5) + std::string("\x03\0C:\\", 5) +
         std::string("\x05\0i.ico", 7);
    // The block's size of 10 includes its own four bytes.
    b += std::string("\x0A\0\0\0\x01\0\0\xA0xy", 10);  // an extra data block
    b += std::string(4, '\0');

    const auto link = ReadShellLink(b);
    ASSERT_TRUE(link);
    EXPECT_EQ(link->path, "C:\\Caf\u00E9\\a.exe");
    EXPECT_EQ(link->description, "Help");
    EXPECT_EQ(link->workingDirectory, "C:\\");
    EXPECT_EQ(link->iconLocation, "i.ico");
    EXPECT_EQ(link->arguments, "");
    EXPECT_EQ(link->iconIndex, 2);
    EXPECT_EQ(link->showCommand, 3u);
}

TEST(ShellLinkFile, EveryTruncationIsRejected)
{
    const std::string b = WriteShellLink(UninstallLink());
    // Even a link that lacks just the last byte of the terminal block is refused.
    for (size_t n = 0; n < b.size(); ++n)
        EXPECT_FALSE(ReadShellLink(b.substr(0, n))) << n << " bytes";
}

TEST(ShellLinkFile, HostileFieldsAreRejected)
{
    // Offsets in the Uninstall link: LinkInfo at 0x4C (0x51 bytes), StringData after it.
    const size_t info = 0x4C, strings = 0x4C + 0x51;
    // Sizes and offsets are pushed just past their limits: 0x51 equals the size of LinkInfo, so it
    // points at the first byte after it. Bytes 0x4F and 0x50 are the nulls ending the path and the
    // suffix; with both gone, the path has no end inside LinkInfo.
    const struct {
        const char* name;
        std::function<void(std::string&)> damage;
    } cases[] = {
        {"header size", [](std::string& b) { Put32(b, 0, 0x4B); }},
        {"class id", [](std::string& b) { b[4] ^= 1; }},
        {"link info past the end", [&](std::string& b) { Put32(b, info, 0xFFFFFFF0); }},
        {"link info below its header", [&](std::string& b) { Put32(b, info, 8); }},
        {"local path offset outside", [&](std::string& b) { Put32(b, info + 16, 0x51); }},
        {"suffix offset outside", [&](std::string& b) { Put32(b, info + 24, 0xFFFFFFFF); }},
        {"path without terminator", [&](std::string& b) { b[info + 0x4F] = b[info + 0x50] = 'x'; }},
        {"string count past the end",
         [&](std::string& b) { b[strings] = b[strings + 1] = '\xFF'; }},
        {"ID list past the end",
         [&](std::string& b) {
             // The flag announces an ID list, and the inserted count claims 65535 bytes, far more
             // than the link has left.
             b[0x14] |= 1;
             b.insert(info, "\xFF\xFF");
         }},
        {"extra block of 5 bytes", [](std::string& b) { Put32(b, b.size() - 4, 5); }},
        {"extra block past the end", [](std::string& b) { Put32(b, b.size() - 4, 0x100); }},
    };
    for (const auto& c : cases) {
        std::string b = WriteShellLink(UninstallLink());
        // Guards the fixed offsets above: if the layout changes, the test stops here instead of
        // damaging the wrong bytes.
        ASSERT_EQ(Le32(b, info), 0x51u);
        c.damage(b);
        EXPECT_FALSE(ReadShellLink(b)) << c.name;
    }
}

TEST(ShellLinkFile, OverlongTextIsRefused)
{
    ShellLinkData link;
    // The count is a 16-bit field, so 65536 characters are one too many; after pop_back, 65535
    // just fit.
    link.arguments.assign(0x10000, 'a');
    EXPECT_THROW(WriteShellLink(link), std::length_error);
    link.arguments.pop_back();
    EXPECT_EQ(ReadShellLink(WriteShellLink(link)), link);
}

}  // namespace
}  // namespace sys::winformats
