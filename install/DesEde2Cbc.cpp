#include "install/DesEde2Cbc.h"

#include <cryptopp/misc.h>

#include <algorithm>

namespace {

using CryptoPP::byte;
using CryptoPP::word32;

// Blocks deciphered side by side: as many as the registers hold.
constexpr std::size_t kSideBySide = sizeof(void*) == 8 ? 4 : 2;

word32 BigEndian(const byte* bytes)
{
    return word32{bytes[0]} << 24 | word32{bytes[1]} << 16 | word32{bytes[2]} << 8 | bytes[3];
}

void PutBigEndian(word32 value, const byte* mask, byte* out)
{
    out[0] = static_cast<byte>(value >> 24) ^ mask[0];
    out[1] = static_cast<byte>(value >> 16) ^ mask[1];
    out[2] = static_cast<byte>(value >> 8) ^ mask[2];
    out[3] = static_cast<byte>(value) ^ mask[3];
}

// DES's initial and final permutations in the form that goes with the
// combined S-box and permutation tables: swaps of bit groups between the
// halves.
void InitialPermutation(word32& left, word32& right)
{
    using CryptoPP::rotlConstant;
    using CryptoPP::rotrConstant;
    right = rotlConstant<4>(right);
    word32 work = (left ^ right) & 0xf0f0f0f0;
    left ^= work;
    right = rotrConstant<20>(right ^ work);
    work = (left ^ right) & 0xffff0000;
    left ^= work;
    right = rotrConstant<18>(right ^ work);
    work = (left ^ right) & 0x33333333;
    left ^= work;
    right = rotrConstant<6>(right ^ work);
    work = (left ^ right) & 0x00ff00ff;
    left ^= work;
    right = rotlConstant<9>(right ^ work);
    work = (left ^ right) & 0xaaaaaaaa;
    left = rotlConstant<1>(left ^ work);
    right ^= work;
}

void FinalPermutation(word32& left, word32& right)
{
    using CryptoPP::rotlConstant;
    using CryptoPP::rotrConstant;
    right = rotrConstant<1>(right);
    word32 work = (left ^ right) & 0xaaaaaaaa;
    right ^= work;
    left = rotrConstant<9>(left ^ work);
    work = (left ^ right) & 0x00ff00ff;
    right ^= work;
    left = rotlConstant<6>(left ^ work);
    work = (left ^ right) & 0x33333333;
    right ^= work;
    left = rotlConstant<18>(left ^ work);
    work = (left ^ right) & 0xffff0000;
    right ^= work;
    left = rotlConstant<20>(left ^ work);
    work = (left ^ right) & 0xf0f0f0f0;
    right ^= work;
    left = rotrConstant<4>(left ^ work);
}

}  // namespace

// DES's sixteen rounds over N blocks at once, each round the same for every
// block, so that their look-ups overlap.
template <std::size_t N>
void DesEde2CbcDecryption::Rounds::Run(word32 (&l)[N], word32 (&r)[N]) const
{
    const word32* key = k;
    // Four of the eight tables (top, top - 2, ...) over the four 6-bit groups of work.
    auto mix = [](const word32 work, const unsigned top) {
        return Spbox[top][work & 0x3f] ^ Spbox[top - 2][(work >> 8) & 0x3f] ^ Spbox[top - 4][(work >> 16) & 0x3f] ^
               Spbox[top - 6][(work >> 24) & 0x3f];
    };
    for (unsigned round = 0; round < 8; ++round, key += 4) {
        for (std::size_t n = 0; n < N; ++n)
            l[n] ^= mix(CryptoPP::rotrConstant<4>(r[n]) ^ key[0], 6) ^ mix(r[n] ^ key[1], 7);
        for (std::size_t n = 0; n < N; ++n)
            r[n] ^= mix(CryptoPP::rotrConstant<4>(l[n]) ^ key[2], 6) ^ mix(l[n] ^ key[3], 7);
    }
}

void DesEde2CbcDecryption::SetKey(const byte* key)
{
    first_.RawSetKey(CryptoPP::DECRYPTION, key);
    second_.RawSetKey(CryptoPP::ENCRYPTION, key + kKeyLength / 2);
}

// Deciphers N blocks in place; previous holds the cipher block before them,
// and then their last.
template <std::size_t N>
void DesEde2CbcDecryption::DecipherBlocks(byte* previous, byte* data) const
{
    byte cipher[N * kBlock];
    std::copy(data, data + sizeof cipher, cipher);
    word32 l[N], r[N];
    for (std::size_t n = 0; n < N; ++n) {
        l[n] = BigEndian(cipher + n * kBlock);
        r[n] = BigEndian(cipher + n * kBlock + 4);
        InitialPermutation(l[n], r[n]);
    }
    first_.Run(l, r);
    second_.Run(r, l);
    first_.Run(l, r);
    for (std::size_t n = 0; n < N; ++n) {
        FinalPermutation(l[n], r[n]);
        const byte* mask = n == 0 ? previous : cipher + (n - 1) * kBlock;
        PutBigEndian(r[n], mask, data + n * kBlock);
        PutBigEndian(l[n], mask + 4, data + n * kBlock + 4);
    }
    std::copy(cipher + sizeof cipher - kBlock, cipher + sizeof cipher, previous);
}

void DesEde2CbcDecryption::Decipher(const byte* previous, byte* data, std::size_t length) const
{
    byte chain[kBlock];
    std::copy(previous, previous + kBlock, chain);
    const std::size_t blocks = length / kBlock;
    std::size_t block = 0;
    for (; block + kSideBySide <= blocks; block += kSideBySide)
        DecipherBlocks<kSideBySide>(chain, data + block * kBlock);
    for (; block < blocks; ++block)
        DecipherBlocks<1>(chain, data + block * kBlock);
}
