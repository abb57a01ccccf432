#pragma once

// The keys of Crypto++'s legacy password-based format with MAC, in which the
// payload containers are enciphered: the 8-byte salt, then DES-EDE2 in CBC
// mode over a key check, the data and an HMAC-SHA1 of the data, padded to
// whole blocks. The packaging tool enciphers with them, the setup program
// deciphers with them.

#include <cryptopp/des.h>
#include <cryptopp/secblock.h>
#include <cryptopp/sha.h>

#include <algorithm>
#include <cstddef>
#include <string_view>

struct LegacyKeys {
    static constexpr std::size_t kSaltLength = 8;
    static constexpr std::size_t kBlockSize = CryptoPP::DES_EDE2::BLOCKSIZE;
    static constexpr std::size_t kKeyLength = CryptoPP::DES_EDE2::DEFAULT_KEYLENGTH;
    static constexpr std::size_t kMacKeyLength = 16;
    static constexpr std::size_t kMacLength = CryptoPP::SHA1::DIGESTSIZE;
    static constexpr unsigned kMashIterations = 200;

    CryptoPP::SecByteBlock key;       // the cipher's, kKeyLength bytes
    CryptoPP::SecByteBlock iv;        // the first block's, kBlockSize bytes
    CryptoPP::SecByteBlock keyCheck;  // the first plain block, kBlockSize bytes
    CryptoPP::SecByteBlock macKey;    // the HMAC's, kMacKeyLength bytes
};

// The format's stretching of an input into outLength bytes: SHA-1 blocks of a
// two-byte big-endian offset and the input, then of the offset and the
// previous round's whole output, iterations times in all.
inline CryptoPP::SecByteBlock LegacyMash(const CryptoPP::byte* in, std::size_t inLength, std::size_t outLength,
                                         unsigned iterations)
{
    using CryptoPP::SHA1;
    const std::size_t size = (outLength + SHA1::DIGESTSIZE - 1) / SHA1::DIGESTSIZE * SHA1::DIGESTSIZE;
    CryptoPP::SecByteBlock out(size), previous(size);
    SHA1 hash;
    auto round = [&](const CryptoPP::byte* input, std::size_t length) {
        for (std::size_t i = 0; i < size; i += SHA1::DIGESTSIZE) {
            const CryptoPP::byte offset[2] = {static_cast<CryptoPP::byte>(i >> 8), static_cast<CryptoPP::byte>(i)};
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

// The keys of one record, from the passphrase and the record's salt
// (kSaltLength bytes): key and IV mashed from passphrase and salt, the key
// check from a SHA-1 of the two, the MAC key mashed from the passphrase alone
// (the MAC is enciphered with the data, so once is enough).
inline LegacyKeys DeriveLegacyKeys(std::string_view passphrase, const CryptoPP::byte* salt)
{
    CryptoPP::SecByteBlock mixed(passphrase.size() + LegacyKeys::kSaltLength);
    std::copy(passphrase.begin(), passphrase.end(), mixed.begin());
    std::copy(salt, salt + LegacyKeys::kSaltLength, mixed.begin() + passphrase.size());
    const CryptoPP::SecByteBlock keyAndIv =
        LegacyMash(mixed, mixed.size(), LegacyKeys::kKeyLength + LegacyKeys::kBlockSize, LegacyKeys::kMashIterations);
    CryptoPP::byte check[CryptoPP::SHA1::DIGESTSIZE];
    CryptoPP::SHA1 hash;
    hash.Update(mixed, mixed.size());
    hash.Final(check);

    LegacyKeys keys;
    keys.key.Assign(keyAndIv, LegacyKeys::kKeyLength);
    keys.iv.Assign(keyAndIv + LegacyKeys::kKeyLength, LegacyKeys::kBlockSize);
    keys.keyCheck.Assign(check, LegacyKeys::kBlockSize);
    keys.macKey = LegacyMash(reinterpret_cast<const CryptoPP::byte*>(passphrase.data()), passphrase.size(),
                             LegacyKeys::kMacKeyLength, 1);
    return keys;
}
