#include "install/ParallelDecipher.h"

#include "container/LegacyKeys.h"
#include "support/Distribution.h"

#include <cryptopp/default.h>
#include <cryptopp/filters.h>
#include <cryptopp/hmac.h>
#include <cryptopp/modes.h>
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <sstream>
#include <string>

namespace {

const std::string kPassphrase = "the containers' passphrase";
constexpr std::size_t kHead = 16;  // salt and key check, before the data's first block

std::string RandomBytes(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

struct Deciphered {
    ParallelDecipher::Outcome outcome;
    std::string plain;
};

Deciphered Decipher(const std::string& container, unsigned threads, const std::string& passphrase = kPassphrase)
{
    ParallelDecipher decipher(passphrase, threads);
    std::istringstream in(container);
    Deciphered result{};
    result.outcome = decipher.Run(
        in, [&](const char* bytes, std::size_t length) { result.plain.append(bytes, length); }, [] { return true; });
    return result;
}

// What Crypto++'s own decryptor makes of a container; nothing when it refuses it.
std::optional<std::string> CryptoppDeciphers(const std::string& container, const std::string& passphrase = kPassphrase)
{
    std::string plain;
    try {
        CryptoPP::StringSource(
            container, true, new CryptoPP::LegacyDecryptorWithMAC(passphrase.c_str(), new CryptoPP::StringSink(plain)));
    } catch (const CryptoPP::Exception&) {
        return std::nullopt;
    }
    return plain;
}

// The legacy format without its MAC, around data that ends in a MAC of our
// choosing: Crypto++'s encryptor without MAC writes the same salt, key check
// and cipher.
std::string WithMac(const std::string& data, const std::string& mac)
{
    std::string out;
    CryptoPP::StringSource(data + mac, true,
                           new CryptoPP::LegacyEncryptor(kPassphrase.c_str(), new CryptoPP::StringSink(out)));
    return out;
}

std::string MacOf(const std::string& data)
{
    const CryptoPP::SecByteBlock key =
        LegacyMash(reinterpret_cast<const CryptoPP::byte*>(kPassphrase.data()), kPassphrase.size(), 16, 1);
    CryptoPP::HMAC<CryptoPP::SHA1> hmac(key, key.size());
    std::string mac;
    CryptoPP::StringSource(data, true, new CryptoPP::HashFilter(hmac, new CryptoPP::StringSink(mac)));
    return mac;
}

// Several blocks side by side give Crypto++'s CBC plain text, whatever the
// number of blocks, and a message deciphered in two calls (the second given
// the first's last cipher block) is the message deciphered in one.
TEST(DesEde2Cbc, GivesCryptoppsPlainTextForAnyNumberOfBlocks)
{
    const std::string key = RandomBytes(DesEde2CbcDecryption::kKeyLength, 1);
    const std::string iv = RandomBytes(DesEde2CbcDecryption::kBlock, 2);
    const auto* keyBytes = reinterpret_cast<const CryptoPP::byte*>(key.data());
    const auto* ivBytes = reinterpret_cast<const CryptoPP::byte*>(iv.data());
    DesEde2CbcDecryption ours;
    ours.SetKey(keyBytes);
    for (const std::size_t blocks : {1u, 2u, 3u, 4u, 5u, 7u, 8u, 9u, 33u}) {
        const std::string cipher = RandomBytes(blocks * DesEde2CbcDecryption::kBlock, static_cast<unsigned>(blocks));
        std::string expected(cipher.size(), '\0');
        CryptoPP::CBC_Mode<CryptoPP::DES_EDE2>::Decryption cryptopp(keyBytes, key.size(), ivBytes);
        cryptopp.ProcessData(reinterpret_cast<CryptoPP::byte*>(expected.data()),
                             reinterpret_cast<const CryptoPP::byte*>(cipher.data()), cipher.size());

        std::string whole = cipher;
        ours.Decipher(ivBytes, reinterpret_cast<CryptoPP::byte*>(whole.data()), whole.size());
        EXPECT_TRUE(whole == expected) << blocks << " blocks";

        const std::size_t split = (blocks + 1) / 2 * DesEde2CbcDecryption::kBlock;
        std::string halves = cipher;
        auto* bytes = reinterpret_cast<CryptoPP::byte*>(halves.data());
        ours.Decipher(ivBytes, bytes, split);
        ours.Decipher(reinterpret_cast<const CryptoPP::byte*>(cipher.data()) + split - DesEde2CbcDecryption::kBlock,
                      bytes + split, halves.size() - split);
        EXPECT_TRUE(halves == expected) << blocks << " blocks in two";
    }
}

// On any number of threads, the plain text is Crypto++'s, whatever the
// length: around the MAC and the padding, and a piece's or a chunk's end.
TEST(ParallelDecipher, GivesCryptoppsPlainTextOnAnyNumberOfThreads)
{
    for (const unsigned threads : {1u, 2u, 3u, 8u}) {
        const std::size_t chunk = ParallelDecipher(kPassphrase, threads).ChunkSize();
        const std::size_t piece = ParallelDecipher::kPiece;
        // With 20 bytes of MAC and 1 to 8 of padding: data ending a chunk
        // exactly, one padding block in the next chunk, the MAC across two.
        const std::size_t lengths[] = {0,          1,          7,          19,        20,        28,
                                       29,         100,        piece - 21, piece - 8, piece,     chunk - 28,
                                       chunk - 21, chunk - 20, chunk - 10, chunk,     chunk + 5, 2 * chunk + piece + 3};
        for (const std::size_t length : lengths) {
            const std::string plain = RandomBytes(length, static_cast<unsigned>(length));
            const std::string container = EncipherContainer(plain, kPassphrase);
            const Deciphered ours = Decipher(container, threads);
            EXPECT_EQ(ours.outcome, ParallelDecipher::Outcome::Deciphered) << threads << " threads, " << length;
            EXPECT_TRUE(ours.plain == plain) << threads << " threads, " << length << " bytes";
            EXPECT_EQ(CryptoppDeciphers(container), plain) << length;
        }
    }
}

// Whatever Crypto++'s decryptor refuses, on one thread or several; damage
// anywhere, at a piece's or a chunk's edge as well.
TEST(ParallelDecipher, RefusesWhatCryptoppRefuses)
{
    const std::size_t chunk = ParallelDecipher(kPassphrase, 2).ChunkSize();
    const std::size_t piece = ParallelDecipher::kPiece;
    const std::string data = RandomBytes(2 * chunk + piece + 100, 1);
    const std::string good = EncipherContainer(data, kPassphrase);
    const auto flipped = [&good](std::size_t at) {
        std::string bad = good;
        bad[at] = static_cast<char>(bad[at] ^ 0x10);
        return bad;
    };
    const std::string wrongMac = [&] {
        std::string mac = MacOf(data);
        mac[7] = static_cast<char>(mac[7] ^ 1);
        return mac;
    }();
    const std::pair<const char*, std::string> cases[] = {
        {"salt", flipped(0)},
        {"key check", flipped(kHead - 1)},
        {"first block", flipped(kHead)},
        {"a piece's last block", flipped(kHead + piece - 1)},
        {"a piece's first block", flipped(kHead + piece)},
        {"a chunk's last block", flipped(kHead + chunk - 1)},
        {"the next chunk's first block", flipped(kHead + chunk)},
        {"the MAC's block", flipped(good.size() - 9)},
        {"last block", flipped(good.size() - 1)},
        {"other passphrase", EncipherContainer(data, "another passphrase")},
        {"wrong MAC", WithMac(data, wrongMac)},
        {"MAC of other data", WithMac(data, MacOf(data + "x"))},
        {"too short for a MAC", WithMac("", std::string(19, 'm'))},
        {"empty", ""},
        {"salt only", good.substr(0, 8)},
        {"cut inside the key check", good.substr(0, kHead - 1)},
        {"key check without data", good.substr(0, kHead)},
        {"cut inside a block", good.substr(0, good.size() - 1)},
        {"last block cut off", good.substr(0, good.size() - 8)},
        {"cut at a chunk's end", good.substr(0, kHead + chunk)},
        {"a block added", good + std::string(8, '\0')},
    };
    // The right MAC in the same construction is taken, so the cases above
    // fail on the MAC alone.
    ASSERT_EQ(Decipher(WithMac(data, MacOf(data)), 2).outcome, ParallelDecipher::Outcome::Deciphered);
    for (const auto& [what, container] : cases) {
        EXPECT_EQ(CryptoppDeciphers(container), std::nullopt) << what;
        for (const unsigned threads : {1u, 2u})
            EXPECT_EQ(Decipher(container, threads).outcome, ParallelDecipher::Outcome::Refused)
                << what << ", " << threads << " threads";
    }
}

// Asked between chunks whether to go on, it stops at the first no, having
// handed on no more than the chunks before.
TEST(ParallelDecipher, StopsBetweenChunksWhenTold)
{
    ParallelDecipher decipher(kPassphrase, 2);
    const std::string plain = RandomBytes(3 * decipher.ChunkSize(), 2);
    for (const int chunksBeforeNo : {0, 1, 2}) {
        std::istringstream in(EncipherContainer(plain, kPassphrase));
        std::string written;
        int asked = 0;
        const ParallelDecipher::Outcome outcome = decipher.Run(
            in, [&](const char* bytes, std::size_t length) { written.append(bytes, length); },
            [&] { return asked++ < chunksBeforeNo; });
        EXPECT_EQ(outcome, ParallelDecipher::Outcome::Interrupted) << chunksBeforeNo;
        EXPECT_EQ(asked, chunksBeforeNo + 1);
        EXPECT_LT(written.size(), static_cast<std::size_t>(chunksBeforeNo) * decipher.ChunkSize() + 1);
        EXPECT_EQ(written, plain.substr(0, written.size()));
    }
    // The same object deciphers a whole container afterwards.
    std::istringstream in(EncipherContainer(plain, kPassphrase));
    std::string written;
    EXPECT_EQ(
        decipher.Run(
            in, [&](const char* bytes, std::size_t length) { written.append(bytes, length); }, [] { return true; }),
        ParallelDecipher::Outcome::Deciphered);
    EXPECT_TRUE(written == plain);
}

}  // namespace
