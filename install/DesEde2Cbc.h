#pragma once

#include <cryptopp/des.h>

#include <cstddef>

// DES-EDE2 decryption in CBC mode, giving the bytes Crypto++'s
// CBC_Mode<DES_EDE2>::Decryption gives, several blocks at a time. One DES
// block is a long chain of dependent table look-ups that leaves most of the
// processor idle; CBC decryption needs for each block only that cipher block
// and the one before, so the rounds of a few blocks are interleaved and run
// side by side. Crypto++'s key schedule and tables are used as they stand.
class DesEde2CbcDecryption {
public:
    static constexpr std::size_t kBlock = CryptoPP::DES_EDE2::BLOCKSIZE;
    static constexpr std::size_t kKeyLength = CryptoPP::DES_EDE2::DEFAULT_KEYLENGTH;

    void SetKey(const CryptoPP::byte* key);
    // Deciphers length bytes (whole blocks) in place; previous is the cipher
    // block before the first (the IV for a message's first block).
    void Decipher(const CryptoPP::byte* previous, CryptoPP::byte* data, std::size_t length) const;

private:
    // Crypto++'s DES with its round keys and S-box tables in reach.
    struct Rounds : CryptoPP::RawDES {
        using RawDES::RawSetKey;
        template <std::size_t N>
        void Run(CryptoPP::word32 (&l)[N], CryptoPP::word32 (&r)[N]) const;
    };
    template <std::size_t N>
    void DecipherBlocks(CryptoPP::byte* previous, CryptoPP::byte* data) const;

    Rounds first_, second_;  // the first key's decryption, the second key's encryption
};
