#include "tools/LegacyEncryptor.h"

#include "tools/Bytes.h"

#include <algorithm>
#include <stdexcept>

namespace {

using CryptoPP::byte;
using CryptoPP::SHA1;

constexpr unsigned kMashIterations = 200;
constexpr std::size_t kKeyLength = CryptoPP::DES_EDE2::DEFAULT_KEYLENGTH;
constexpr std::size_t kBlockSize = CryptoPP::DES_EDE2::BLOCKSIZE;
constexpr std::size_t kMacKeyLength = 16;

// The format's stretching of an input into outLength bytes: SHA-1 blocks of a
// two-byte big-endian offset and the input, then of the offset and the
// previous round's whole output, iterations times in all.
CryptoPP::SecByteBlock Mash(const byte* in, std::size_t inLength, std::size_t outLength, unsigned iterations)
{
    const std::size_t size = (outLength + SHA1::DIGESTSIZE - 1) / SHA1::DIGESTSIZE * SHA1::DIGESTSIZE;
    CryptoPP::SecByteBlock out(size), previous(size);
    SHA1 hash;
    auto round = [&](const byte* input, std::size_t length) {
        for (std::size_t i = 0; i < size; i += SHA1::DIGESTSIZE) {
            const byte offset[2] = {static_cast<byte>(i >> 8), static_cast<byte>(i)};
            hash.Update(offset, sizeof offset);
            hash.Update(input, length);
            hash.Final(out + i);
        }
    };
    round(in, inLength);
    for (unsigned n = 1; n < iterations; ++n) {
        std::copy(out.begin(), out.end(), previous.begin());
        round(previous, size);
    }
    out.resize(outLength);
    return out;
}

}  // namespace

LegacyEncryptor::LegacyEncryptor(std::string_view passphrase, const std::vector<std::uint8_t>& salt,
                                 CryptoPP::BufferedTransformation* attachment)
{
    std::unique_ptr<CryptoPP::BufferedTransformation> out(attachment);
    if (salt.size() != kSaltLength)
        throw std::invalid_argument("the legacy format takes an 8-byte salt");

    // The MAC is enciphered with the data, so its key is mashed only once.
    const CryptoPP::SecByteBlock macKey = Mash(Bytes(passphrase), passphrase.size(), kMacKeyLength, 1);
    mac_.SetKey(macKey, macKey.size());

    CryptoPP::SecByteBlock mixed(passphrase.size() + salt.size());
    std::copy(passphrase.begin(), passphrase.end(), mixed.begin());
    std::copy(salt.begin(), salt.end(), mixed.begin() + passphrase.size());
    const CryptoPP::SecByteBlock keyAndIv = Mash(mixed, mixed.size(), kKeyLength + kBlockSize, kMashIterations);
    cipher_.SetKeyWithIV(keyAndIv, kKeyLength, keyAndIv + kKeyLength, kBlockSize);

    // The key check: SHA-1 of passphrase and salt, its first block enciphered first.
    byte check[SHA1::DIGESTSIZE];
    SHA1 hash;
    hash.Update(mixed, mixed.size());
    hash.Final(check);

    out->Put(salt.data(), salt.size());
    auto cipher = std::make_unique<CryptoPP::StreamTransformationFilter>(cipher_, out.release());
    cipher->Put(check, kBlockSize);
    input_ = std::make_unique<CryptoPP::HashFilter>(mac_, cipher.release(), true);
}
