/*
 * Tests the parser of the settings file on texts in memory, then the reading of real files. Sound
 * input is one text that packs many allowed oddities together. Bad input is made by changing the
 * complete file from SecretsText, so that each case has a single fault and a known line number.
 * Another test makes sure that an error does not repeat the secret it is about.
 */
#include "tools/Secrets.h"

#include "tools/TempFolder.h"

#include <gtest/gtest.h>

namespace {

TEST(ParseSecrets, ReadsEveryKeyTrimmedAndSkipsComments)
{
    // A value starts after the first equals sign and is trimmed at both ends. Later equals signs,
    // inner blanks and a '#' belong to it, so "a b#c=d!" stays whole and has the 8 characters a
    // passphrase needs. The last line has no line end and must still count.
    const Secrets s = ParseSecrets(
        "# comment\r\n\r\n  builtin_passphrase =  a b#c=d! \r\n"
        "archive_password=p=q\n"
        "  # indented comment\n"
        "container_passphrase\t=\tpass phrase\n"
        "install_failure_message = Install failed.\n"
        "digest_failure_message = Ch\xe9" "ck failed.",
        "test.ini");
    EXPECT_EQ(s.builtinPassphrase, "a b#c=d!");
    EXPECT_EQ(s.archivePassword, "p=q");
    EXPECT_EQ(s.containerPassphrase, "pass phrase");
    EXPECT_EQ(s.installFailureMessage, "Install failed.");
    // The literal is split because a hex escape takes every hex digit that follows, and the c of
    // "ck" is one.
    EXPECT_EQ(s.digestFailureMessage, "Ch\xe9" "ck failed.");
}

struct BadCase {
    const char* what;
    std::string text;
    const char* message;   // part of the error message
};

// Cuts from the first occurrence of the key through the end of its line. The key must occur in the
// text, or erase throws std::out_of_range.
std::string Without(const std::string& key)
{
    std::string text = SecretsText();
    const auto at = text.find(key);
    return text.erase(at, text.find('\n', at) + 1 - at);
}

TEST(ParseSecrets, RefusesUnusableFiles)
{
    const BadCase cases[] = {
        {"missing key", Without("container_passphrase"), "missing key \"container_passphrase\""},
        {"missing message", Without("digest_failure_message"), "missing key \"digest_failure_message\""},
        {"unknown key", SecretsText() + "archive_pasword = x\n", "test.ini:7: unknown key \"archive_pasword\""},
        {"key twice", SecretsText() + "archive_password = y\n", "test.ini:7: key \"archive_password\" is given twice"},
        {"no equals sign", SecretsText() + "archive_password\n", "test.ini:7: expected \"key = value\""},
        {"empty value", Without("archive_password") + "archive_password =  \n", "has an empty value"},
        {"control character", Without("archive_password") + "archive_password = a\x01z\n", "holds a control character"},
        {"passphrase of 7", SecretsText("Short!7"), "exactly 8 printable ASCII characters (it has 7)"},
        {"passphrase of 9", SecretsText("Longer!99"), "(it has 9)"},
        {"passphrase with a tab", SecretsText("ab\tcdefg"), "not all printable ASCII"},
        {"passphrase not ASCII", SecretsText("ab\xe9" "cdefg"), "not all printable ASCII"},
        {"empty file", "", "missing key \"builtin_passphrase\""},
    };
    for (const BadCase& c : cases) {
        try {
            ParseSecrets(c.text, "test.ini");
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const SecretsError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
        }
    }
}

TEST(ParseSecrets, ErrorsNeverShowASecret)
{
    try {
        // With 7 characters the passphrase is refused, which is what brings about the error to
        // look at.
        ParseSecrets(SecretsText("S3cr3t!", "zip-pass"), "test.ini");
        FAIL();
    } catch (const SecretsError& e) {
        EXPECT_EQ(std::string(e.what()).find("S3cr3t!"), std::string::npos) << e.what();
    }
}

class ReadSecretsTest : public TempFolderTest {};

TEST_F(ReadSecretsTest, ReadsAFileAndNamesAMissingOne)
{
    EXPECT_EQ(ReadSecrets(Write("s.ini", SecretsText())).archivePassword, "zip-pass");
    EXPECT_THROW(ReadSecrets(dir / "none.ini"), SecretsError);
    // On Linux a folder can be opened like a file and fails only when read, so a check of the
    // opening alone would miss this.
    EXPECT_THROW(ReadSecrets(dir), SecretsError);
}

TEST(ReadSecrets, TheSampleFileIsUsable)
{
    const Secrets sample = ReadSecrets(ORLISTO_SAMPLE_SECRETS);
    EXPECT_EQ(sample.builtinPassphrase.size(), 8u);
}

}  // namespace
