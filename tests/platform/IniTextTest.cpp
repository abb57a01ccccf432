/*
 * Runs the INI reader and writer over whole texts held in strings, with no file involved.
 * IniReadString looks a key up and falls back to a default; IniWriteString returns the complete
 * new text, or nothing when it refuses. The write table passes each result back through the
 * reader, so the two must agree on where an entry is.
 */
#include "platform/vcl/IniText.h"

#include <gtest/gtest.h>

namespace vcl {
namespace {

TEST(IniText, ReadString)
{
    // Longer than the 2047 characters a read returns at most; the cut applies to a stored value
    // and to the default alike.
    const std::string longValue(3000, 'v');
    // The first matching entry of the first matching section wins. Blanks around names and values
    // and the quotes around a value are dropped, and the default loses its trailing blanks too. An
    // entry that is present but empty reads as empty, not as the default.
    const struct {
        std::string text, section, key, defaultValue, expected;
    } cases[] = {
        {"[Common]\r\nInstall=C:\\Program Files\\Orlisto\\\r\n", "Common", "Install", "",
         "C:\\Program Files\\Orlisto\\"},
        {"[common]\nINSTALL=x\n", "COMMON", "install", "", "x"},
        {"  [ Common ]  \n  Install  =  a b  \n", "Common", "Install", "", "a b"},
        {"[Common]\nInstall=\"quoted value\"\n", "Common", "Install", "", "quoted value"},
        {"[Common]\nInstall=\n", "Common", "Install", "default", ""},
        {"[Common]\nInstall=a=b\n", "Common", "Install", "", "a=b"},
        {"[Common]\nOther=1\n", "Common", "Install", "default  ", "default"},
        {"[Other]\nInstall=x\n", "Common", "Install", "d", "d"},
        {"Install=x\n[Common]\n", "Common", "Install", "d", "d"},
        {"[Common]\n;Install=comment\nInstall=y", "Common", "Install", "", "y"},
        {"[Common]\nInstall=first\nInstall=second\n[Common]\nInstall=third\n", "Common", "Install",
         "", "first"},
        {"[Common]\nA=1\n[Next]\nInstall=x\n", "Common", "Install", "d", "d"},
        {"[Common]\nInstall=" + longValue + "\n", "Common", "Install", "",
         longValue.substr(0, 2047)},
        {"", "Common", "Install", longValue, longValue.substr(0, 2047)},
        {"", "Common", "Install", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IniReadString(c.text, c.section, c.key, c.defaultValue), c.expected) << c.text;
}

TEST(IniText, WriteString)
{
    // The section sits in the middle and the text ends without a line break, so a replacement that
    // tidied anything besides the one value would show.
    const std::string product =
        "; Orlisto settings\r\n[Main]\r\nWidth=3\r\n\r\n[Common]\r\nLang=en\r\nInstall=old\r\n"
        "Theme = dark\r\n\r\n[Last]\r\nx=1";
    // A replaced entry keeps its own text up to the equals sign: "Install = old  " becomes
    // "Install =v". A new entry goes after its section's last filled line, before the blank line
    // that sets off the next section, and takes the line ending the text already uses. An empty
    // text gets CR LF.
    const struct {
        std::string text, section, key, value, expected;
    } cases[] = {
        {"", "Common", "Install", "C:\\P\\", "[Common]\r\nInstall=C:\\P\\\r\n"},
        {product, "Common", "Install", "C:\\New\\",
         "; Orlisto "
         "settings\r\n[Main]\r\nWidth=3\r\n\r\n[Common]\r\nLang=en\r\nInstall=C:\\New\\\r\n"
         "Theme = dark\r\n\r\n[Last]\r\nx=1"},
        {"[Common]\nInstall = old  \nA=1\n", "Common", "Install", "v",
         "[Common]\nInstall =v\nA=1\n"},
        {"[COMMON]\r\nINSTALL=old\r\n", "common", "install", "v", "[COMMON]\r\nINSTALL=v\r\n"},
        {"[Common]\r\nLang=en\r\n\r\n[Other]\r\nx=1\r\n", "Common", "Install", "v",
         "[Common]\r\nLang=en\r\nInstall=v\r\n\r\n[Other]\r\nx=1\r\n"},
        {"[Common]\r\n;Install=x\r\n", "Common", "Install", "v",
         "[Common]\r\n;Install=x\r\nInstall=v\r\n"},
        {"[Common]\nLang=en", "Common", "Install", "v", "[Common]\nLang=en\nInstall=v\n"},
        {"[Other]\r\nx=1\r\n", "Common", "Install", "v",
         "[Other]\r\nx=1\r\n[Common]\r\nInstall=v\r\n"},
        {"[Other]\nx=1", "Common", "Install", "v", "[Other]\nx=1\n[Common]\nInstall=v\n"},
        {"[Common]\r\nInstall=a\r\n[Common]\r\nInstall=b\r\n", "Common", "Install", "v",
         "[Common]\r\nInstall=v\r\n[Common]\r\nInstall=b\r\n"},
    };
    for (const auto& c : cases) {
        const auto written = IniWriteString(c.text, c.section, c.key, c.value);
        ASSERT_TRUE(written) << c.text;
        EXPECT_EQ(*written, c.expected) << c.text;
        // No case writes "?", so an entry the reader cannot find cannot pass for the value
        // written.
        EXPECT_EQ(IniReadString(*written, c.section, c.key, "?"), c.value) << c.text;
    }
}

TEST(IniText, WritingTwiceLeavesOneEntry)
{
    const auto once = IniWriteString("[Common]\r\nLang=en\r\n", "Common", "Install", "C:\\A\\");
    ASSERT_TRUE(once);
    // The second write has to find the entry the first one added and replace it, not append
    // another.
    EXPECT_EQ(IniWriteString(*once, "Common", "Install", "C:\\B\\"),
              "[Common]\r\nLang=en\r\nInstall=C:\\B\\\r\n");
}

TEST(IniText, LineBreaksInNamesOrValuesAreRefused)
{
    // A break inside a name or value would start a line of its own; the first value here would add
    // a whole section. CR and LF are each refused alone as well, and the result is empty rather
    // than a text with the break taken out.
    const struct {
        const char *section, *key, *value;
    } cases[] = {
        {"Common", "Install", "C:\\\r\n[Evil]\r\nx=1"},
        {"Common", "Install", "a\nb"},
        {"Common", "Install", "a\rb"},
        {"Common", "In\nstall", "v"},
        {"Com\r\nmon", "Install", "v"},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(IniWriteString("[Common]\r\nInstall=old\r\n", c.section, c.key, c.value))
            << c.section << c.key << c.value;
}

}  // namespace
}  // namespace vcl
