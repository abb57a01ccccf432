/*
 * Checks DecipherText mostly against texts that EncipherText has just made. A table of cases
 * alters one good text and expects either the plain text, where only the layout changed, or an
 * empty string, where the text must be refused. Other tests fix the length limits, repeated calls
 * and the built-in texts. The last two pin the record's format, since a round trip alone would not
 * notice both sides changing together.
 */
#include "cipher/EncipheredTexts.h"
#include "cipher/ttmp.h"
#include "platform/util/AsciiCase.h"
#include "tools/Secrets.h"
#include "tools/Texts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

// 31 characters, which make a record of 8 + 64 = 72 bytes or 144 hex digits; the positions in
// kCases count on that.
const std::string kPlain = "Archive password: s3cret & more";

std::string Decipher(const std::string& text)
{
    ttmp deciphering;
    return deciphering.DecipherText(text.c_str());
}

struct Case {
    const char* what;
    std::function<std::string(const std::string& hex)> text;   // made from kPlain enciphered
    std::string expected;
};


// Puts a blank after digits 0, 7, 14, a tab after 5, 10, and a line break after 11, 22, so that
// gaps also fall between the two digits of one byte.
std::string Spread(const std::string& hex)
{
    std::string out;
    for (size_t i = 0; i < hex.size(); ++i)
        out += hex.substr(i, 1) + (i % 7 == 0 ? " " : i % 11 == 0 ? "\r\n" : i % 5 == 0 ? "\t" : "");
    return out;
}

// The digit always changes: 0 becomes 1 and anything else becomes 0. The position must lie within
// the text.
std::string FlipDigit(std::string hex, size_t at)
{
    hex[at] = hex[at] == '0' ? '1' : '0';
    return hex;
}

// Of the 72 bytes, the first 8 are salt, so digit 3 damages the salt. Digit 100 is in byte 50, or
// byte 42 after the salt, where the MAC spans 39 to 58. Cutting 16 digits removes exactly one
// block of 8 bytes. The cases that pad need a text shorter than 1023 digits, or the subtraction
// would wrap.
const Case kCases[] = {
    {"as the tool writes it", [](const std::string& hex) { return hex; }, kPlain},
    {"lower-case digits", [](const std::string& hex) { return util::AsciiLower(hex); }, kPlain},
    {"blanks and line breaks between digits", Spread, kPlain},
    {"a last odd digit is dropped", [](const std::string& hex) { return hex + "7"; }, kPlain},
    {"padded with blanks to 1023 characters", [](const std::string& hex) { return hex + std::string(1023 - hex.size(), ' '); }, kPlain},
    {"1024 characters are refused", [](const std::string& hex) { return hex + std::string(1024 - hex.size(), ' '); }, ""},
    {"a very long text is refused", [](const std::string& hex) { return hex + std::string(100000, 'A'); }, ""},
    {"empty text", [](const std::string&) { return std::string(); }, ""},
    {"no hex digit", [](const std::string&) { return std::string("xyz -+ \r\n!"); }, ""},
    {"fewer than 16 bytes", [](const std::string& hex) { return hex.substr(0, 30); }, ""},
    {"another passphrase", [](const std::string&) { return EncipherText(kPlain, "Other!pw"); }, ""},
    {"damaged MAC", [](const std::string& hex) { return FlipDigit(hex, 100); }, ""},
    {"damaged padding", [](const std::string& hex) { return FlipDigit(hex, hex.size() - 20); }, ""},
    {"damaged salt", [](const std::string& hex) { return FlipDigit(hex, 3); }, ""},
    {"last block cut off", [](const std::string& hex) { return hex.substr(0, hex.size() - 16); }, ""},
};

TEST(DecipherText, Cases)
{
    const std::string hex = EncipherText(kPlain, BuiltinPassphrase);
    for (const Case& c : kCases)
        EXPECT_EQ(Decipher(c.text(hex)), c.expected) << c.what;
}

TEST(DecipherText, LongestTextTheToolMakesDeciphersWhole)
{
    // 8 + 467 + 20 bytes and one of padding fill 62 blocks; with the salt that is 504 bytes, 1008
    // digits. One character more would need a full block of padding and reach 1024 digits, which
    // are refused.
    const std::string plain(467, 'x');
    const std::string hex = EncipherText(plain, BuiltinPassphrase);
    EXPECT_EQ(hex.size(), 1008u);
    EXPECT_EQ(Decipher(hex), plain);
}

TEST(DecipherText, NullTextGivesEmptyString)
{
    ttmp deciphering;
    EXPECT_EQ(deciphering.DecipherText(nullptr), "");
}

TEST(DecipherText, EveryCallReturnsItsOwnText)
{
    // One object serves both calls, and the second text is the shorter, so remains of the first
    // would show in it.
    ttmp deciphering;
    const std::string first = EncipherText("first text", BuiltinPassphrase);
    const std::string second = EncipherText("second", BuiltinPassphrase);
    const std::string one = deciphering.DecipherText(first.c_str());
    const std::string two = deciphering.DecipherText(second.c_str());
    EXPECT_EQ(one, "first text");
    EXPECT_EQ(two, "second");
}

TEST(DecipherText, BuiltInTextsDecipherUnderTheBuiltinPassphrase)
{
    EXPECT_EQ(std::strlen(BuiltinPassphrase), 8u);
    // A refused text deciphers to an empty string, so a result that isn't empty shows that the
    // text matches the passphrase.
    for (const char* text : {EncArchivePassword, EncContainerPassphrase, EncInstallFailureMessage, EncDigestFailureMessage}) {
        EXPECT_LT(std::strlen(text), 1024u);
        EXPECT_NE(Decipher(text), "") << text;
    }
}

// The record of the legacy parameter set: 8 bytes of salt, then DES-EDE2
// blocks of 8 over key check (8), text, HMAC-SHA1 (20) and 1..8 padding
// bytes. The AES/SHA-256 set would give 16 bytes of salt and 16-byte blocks.
TEST(LegacyParameterSet, RecordLengthFollowsDesEde2AndSha1)
{
    // 3 and 4, like 11 and 12, lie on either side of a block's edge: 3 gives 31 bytes and one of
    // padding, 40 with the salt; 4 gives 32 and a whole block of padding, 48 in all.
    for (const size_t n : {0u, 1u, 3u, 4u, 11u, 12u, 100u, 467u}) {
        const size_t expected = 8 + 8 * ((8 + n + 20 + 1 + 7) / 8);
        EXPECT_EQ(EncipherText(std::string(n, 'a'), BuiltinPassphrase).size(), 2 * expected) << n;
    }
}

// Enciphered once with the legacy set under the sample built-in passphrase;
// neither side may drift to another parameter set.
TEST(LegacyParameterSet, FrozenVectorDeciphers)
{
    const Secrets sample = ReadSecrets(ORLISTO_SAMPLE_SECRETS);
    // The vector below deciphers only under the sample's passphrase, so a build with another one
    // skips the test instead of failing.
    if (sample.builtinPassphrase != BuiltinPassphrase)
        GTEST_SKIP() << "the build uses another secrets file than the sample";
    EXPECT_EQ(Decipher("629CA1F226AF51A9728D285CCADC27735323F11A5AE51373102013B40EB12F8C"
                       "AB17A4C6935CF9504A94F9029ED406C09852826097017CAD29BE38FD16ABDCF7"),
              "Frozen legacy vector");
}

}  // namespace
