/*
 * Tests the container format from both sides. Containers written by MakeContainer are deciphered
 * with Crypto++ directly and compared with a layout built by hand, so the writer is not judged by
 * its own reader. The reader in turn is fed records enciphered here, including ones the writer
 * refuses to make. Other tests hold the writer to repeatable output, to its limits on names and
 * kinds, and to leaving no file after a refusal.
 */
#include "tools/Container.h"
#include "tools/ContainerReader.h"

#include "tools/TempFolder.h"

#include <cryptopp/default.h>
#include <cryptopp/filters.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace {

const std::string kPassphrase = "container-pass";

std::string Encipher(const std::string& plain, const std::string& passphrase = kPassphrase)
{
    std::string record;
    // The source pumps the whole text through while it is constructed, so the record is complete
    // on the next line. Each filter owns and deletes the one attached to it, which is why nothing
    // is freed here.
    CryptoPP::StringSource(plain, true, new CryptoPP::LegacyEncryptorWithMAC(passphrase.c_str(), new CryptoPP::StringSink(record)));
    return record;
}

std::string Decipher(const std::string& record)
{
    std::string plain;
    // Throws if the key check, the padding or the MAC is wrong, so a bad record fails the test by
    // its exception.
    CryptoPP::StringSource(record, true, new CryptoPP::LegacyDecryptorWithMAC(kPassphrase.c_str(), new CryptoPP::StringSink(plain)));
    return plain;
}

std::string Layout(int kind, const std::string& name, const std::string& digest, const std::string& content)
{
    // The layout is a kind byte, then name and digest, each behind a length byte, then the content
    // up to the end. One byte per length limits a name to 255 bytes.
    return std::string(1, static_cast<char>(kind)) + static_cast<char>(name.size()) + name +
           static_cast<char>(digest.size()) + digest + content;
}

class ContainerTest : public TempFolderTest {};

TEST_F(ContainerTest, HoldsThePlainLayoutEncipheredRaw)
{
    // The cases cover both ends of the kind's range, content with a null and a byte above 127, and
    // an empty file.
    const struct {
        int kind;
        std::string name, content, md5;
    } cases[] = {
        {0, "license.txt", "abc", "900150983CD24FB0D6963F7D28E17F72"},
        {3, "orlfilter2.ax", std::string("\0\x01\xff", 3), "FFBB8CD5A232B7D906904533E9609F48"},
        {255, "empty.dat", "", "D41D8CD98F00B204E9800998ECF8427E"},
    };
    for (const auto& c : cases) {
        const auto product = Write("product", c.content);
        const auto container = dir / "c.cry";
        std::uint64_t size = 0;
        const std::string md5 = FileMd5Hex(product, size);
        EXPECT_EQ(md5, c.md5);
        MakeContainer(product, c.kind, c.name, container, kPassphrase);
        const std::string record = Read(container);
        // The 3 are the kind and the two length bytes, and the 32 are the digest in hex.
        const size_t plainSize = 3 + c.name.size() + 32 + c.content.size();
        // An 8-byte salt comes first, then whole blocks of 8 with the key check (8), the layout,
        // the MAC (20) and at least one byte of padding. For "license.txt" and "abc" the layout is
        // 3 + 11 + 32 + 3 = 49, so 77 bytes are padded to 80 and the record has 88.
        EXPECT_EQ(record.size(), 8 + 8 * ((8 + plainSize + 20 + 1 + 7) / 8)) << c.name;
        EXPECT_EQ(Decipher(record), Layout(c.kind, c.name, md5, c.content)) << c.name;
    }
}

// Containers are made again by every build: the same inputs must give the
// same bytes, and a change in any input another salt.
TEST_F(ContainerTest, SameInputsGiveTheSameBytesAndAnyChangeAnotherSalt)
{
    const auto product = Write("product", "the product's bytes");
    const auto make = [&](const std::filesystem::path& from, int kind, const std::string& name,
                          const std::string& passphrase) {
        // Each call overwrites the same file, so its bytes are returned before the next call.
        MakeContainer(from, kind, name, dir / "c.cry", passphrase);
        return Read(dir / "c.cry");
    };
    const std::string first = make(product, 1, "a.dll", kPassphrase);
    EXPECT_EQ(make(product, 1, "a.dll", kPassphrase), first);
    // Each record changes one input only. The other content has the same length and differs in a
    // single letter, so a salt taken from the size alone would be caught.
    const struct {
        const char* change;
        std::string record;
    } changes[] = {
        {"content", make(Write("other", "the product's byteS"), 1, "a.dll", kPassphrase)},
        {"kind", make(product, 2, "a.dll", kPassphrase)},
        {"name", make(product, 1, "b.dll", kPassphrase)},
        {"passphrase", make(product, 1, "a.dll", kPassphrase + "!")},
    };
    for (const auto& c : changes)
        EXPECT_NE(c.record.substr(0, 8), first.substr(0, 8)) << c.change;
}

TEST_F(ContainerTest, RefusesBadTargetsAndLeavesNoContainer)
{
    const auto product = Write("p.txt", "content");
    // Besides empty, relative and path-like names there are control characters and wildcards. The
    // last three lie just outside what one byte can hold: a name of 256 bytes, and the kinds -1
    // and 256.
    const struct {
        int kind;
        std::string name;
    } cases[] = {
        {0, ""}, {0, "."}, {0, ".."}, {0, "a/b"}, {0, "a\\b"}, {0, "c:x"}, {0, "a\x01z"}, {0, "tab\there"},
        {0, "del\x7f"}, {0, "a*b"}, {0, "what?"}, {0, std::string(256, 'n')}, {-1, "ok.txt"}, {256, "ok.txt"},
    };
    for (const auto& c : cases) {
        EXPECT_THROW(MakeContainer(product, c.kind, c.name, dir / "c.cry", kPassphrase), std::invalid_argument) << c.name;
        EXPECT_FALSE(std::filesystem::exists(dir / "c.cry")) << c.name;
    }
    // 255 is the longest name whose length fits in its byte, and it must still be accepted.
    EXPECT_NO_THROW(MakeContainer(product, 0, std::string(255, 'n'), dir / "c.cry", kPassphrase));
}

TEST_F(ContainerTest, MissingProductOrUnwritableContainerIsAnError)
{
    EXPECT_THROW(MakeContainer(dir / "none", 0, "x.txt", dir / "c.cry", kPassphrase), std::runtime_error);
    EXPECT_FALSE(std::filesystem::exists(dir / "c.cry"));
    // Here the product is good, but the folder for the container does not exist.
    EXPECT_THROW(MakeContainer(Write("p", "x"), 0, "x.txt", dir / "no" / "c.cry", kPassphrase), std::runtime_error);
}

TEST_F(ContainerTest, LargeProductStreamsWithProgressAndChecksOut)
{
    // The 5 extra bytes make the last piece a partial one whenever the product is read in blocks
    // of a power of two.
    std::string content(3 * 1024 * 1024 + 5, '\0');
    // The pattern repeats every 251 bytes, which does not line up with such blocks, so a block
    // repeated or out of place changes the digest.
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 131 % 251);
    const auto product = Write("big.dll", content);
    std::vector<std::uint64_t> reported;
    MakeContainer(product, 3, "big.dll", dir / "big.cry", kPassphrase,
                  [&](std::uint64_t done, std::uint64_t total) {
                      EXPECT_EQ(total, content.size());
                      reported.push_back(done);
                  });
    // Pieces of 1 MiB would give four reports, three full ones and one for the last 5 bytes; a
    // single report at the end is not enough.
    ASSERT_GE(reported.size(), 4u);
    EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
    EXPECT_EQ(reported.back(), content.size());

    const ContainerContent read = CheckContainerFile(dir / "big.cry", kPassphrase);
    EXPECT_EQ(read.kind, 3);
    EXPECT_EQ(read.targetName, "big.dll");
    EXPECT_EQ(read.contentSize, content.size());
    // One digest is computed from the content that was read, the other is the one stored in the
    // container.
    EXPECT_EQ(read.contentMd5, read.storedDigest);
}

std::string Flip(std::string s, size_t at)
{
    // Changes one bit, so the byte is sure to differ; s is a copy, and the caller's record stays
    // good for the next case.
    s[at] = static_cast<char>(s[at] ^ 0x10);
    return s;
}

TEST(ContainerReader, AcceptsLowerCaseDigestAndEmptyContent)
{
    ContainerReader reader(kPassphrase);
    // Enciphered by hand, because the digests compared above are in upper case and this one has to
    // be in lower case.
    const std::string record = Encipher(Layout(4, "a.txt", "d41d8cd98f00b204e9800998ecf8427e", ""));
    reader.Put(record.data(), record.size());
    const ContainerContent content = reader.Finish();
    EXPECT_EQ(content.kind, 4);
    EXPECT_EQ(content.contentSize, 0u);
}

TEST(ContainerReader, RefusesWhatTheSetupProgramCouldNotUnpack)
{
    const std::string abcMd5 = "900150983CD24FB0D6963F7D28E17F72";
    // The layout has 3 + 5 + 32 + 3 = 43 bytes; with key check, MAC and one byte of padding that
    // is 72, and with the salt the record has 80.
    const std::string good = Encipher(Layout(0, "a.txt", abcMd5, "abc"));
    // Byte 40 is in the middle, so the padding survives and the MAC fails, while byte 77 is in the
    // last block and spoils the padding. An empty message accepts any ContainerError. The header
    // case promises a name of 5 bytes and brings 2; its literal is split because "\x05ab" would be
    // read as one escape.
    const struct {
        const char* what;
        std::string record;
        const char* message;
    } cases[] = {
        {"other passphrase", Encipher(Layout(0, "a.txt", abcMd5, "abc"), "other"), "key check failed"},
        {"damaged content", Flip(good, 40), "MAC check failed"},
        {"damaged last block", Flip(good, good.size() - 3), "does not decipher"},
        {"cut short", good.substr(0, good.size() - 8), "does not decipher"},
        {"only a salt", good.substr(0, 10), ""},
        {"empty", "", ""},
        {"ends inside the header", Encipher(std::string("\0\x05" "ab", 4)), "ends inside its header"},
        {"short digest", Encipher(Layout(0, "a.txt", abcMd5.substr(0, 16), "abc")), "16 characters instead of 32"},
        {"wrong digest", Encipher(Layout(0, "a.txt", abcMd5, "abd")), "does not match its digest"},
        {"name with a path", Encipher(Layout(0, "..\\a.txt", abcMd5, "abc")), "plain file name"},
    };
    for (const auto& c : cases) {
        // Putting and finishing share one try, since a record may be refused in either. An
        // exception of another type is not caught and fails the test.
        try {
            ContainerReader reader(kPassphrase);
            reader.Put(c.record.data(), c.record.size());
            reader.Finish();
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const ContainerError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
        }
    }
}

}  // namespace
