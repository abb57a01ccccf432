/*
 * The constructor turns password and salt into a cipher key, a MAC key and a two-byte check value;
 * Encrypt and Decrypt then pass the member's bytes through XorKeyStream and the MAC. The counter,
 * the unused key stream and the MAC state carry over from call to call, so data must come in
 * order. Code or Authentic finishes the MAC and is called once, after the last byte.
 */
#include "platform/unzdll/WinZipAes.h"

#include <cryptopp/pwdbased.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr unsigned kIterations = 1000;
constexpr size_t kBlock = 16;
constexpr size_t kBatch = 256;  // blocks of key stream made per call of the cipher

void PutCounter(uint8_t* block, uint64_t counter)
{
    for (size_t i = 0; i < 8; ++i)
        block[i] = static_cast<uint8_t>(counter >> (8 * i));
}

}  // namespace

WinZipAes::WinZipAes(const char* password, const uint8_t* salt, size_t keySize)
{
    // The derived bytes: the AES key, the HMAC key, then the password verifier.
    std::vector<uint8_t> derived(2 * keySize + kVerifierSize);
    CryptoPP::PKCS5_PBKDF2_HMAC<CryptoPP::SHA1>().DeriveKey(
        derived.data(), derived.size(), 0, reinterpret_cast<const uint8_t*>(password), std::strlen(password), salt,
        SaltSize(keySize), kIterations);
    aes_.SetKey(derived.data(), keySize);
    mac_.SetKey(derived.data() + keySize, keySize);
    std::memcpy(verifier_, derived.data() + 2 * keySize, kVerifierSize);
    CryptoPP::SecureWipeBuffer(derived.data(), derived.size());
}

bool WinZipAes::PasswordMatches(const uint8_t* verifier) const
{
    return std::memcmp(verifier, verifier_, kVerifierSize) == 0;
}

void WinZipAes::Decrypt(uint8_t* data, size_t length)
{
    // The MAC covers the encrypted bytes, so it must read them before the xor in place turns them
    // into plain text.
    mac_.Update(data, length);
    XorKeyStream(data, length);
}

void WinZipAes::Encrypt(uint8_t* data, size_t length)
{
    XorKeyStream(data, length);
    mac_.Update(data, length);
}

bool WinZipAes::Authentic(const uint8_t* code)
{
    return mac_.TruncatedVerify(code, kCodeSize);
}

void WinZipAes::Code(uint8_t* code)
{
    mac_.TruncatedFinal(code, kCodeSize);
}

void WinZipAes::XorKeyStream(uint8_t* data, size_t length)
{
    // After a first call of 5 bytes streamUsed_ is 5, and the next call goes on with stream_[5].
    for (; length > 0 && streamUsed_ < sizeof stream_; --length)
        *data++ ^= stream_[streamUsed_++];
    // Whole blocks: the counters of a batch encrypted and xored onto the data in one call.
    alignas(16) uint8_t counters[kBatch * kBlock] = {};
    while (length >= kBlock) {
        // 5000 bytes take 256 blocks, then 56, and leave 8 bytes for the tail below.
        const size_t blocks = std::min(kBatch, length / kBlock);
        for (size_t i = 0; i < blocks; ++i)
            PutCounter(counters + i * kBlock, ++counter_);
        aes_.AdvancedProcessBlocks(counters, data, data, blocks * kBlock, 0);
        data += blocks * kBlock;
        length -= blocks * kBlock;
    }
    if (length > 0) {
        // PutCounter fills only the low 8 bytes, so the old key stream in the upper ones must be
        // cleared first.
        std::memset(stream_, 0, sizeof stream_);
        PutCounter(stream_, ++counter_);
        aes_.ProcessBlock(stream_);
        for (streamUsed_ = 0; length > 0; --length)
            *data++ ^= stream_[streamUsed_++];
    }
}
