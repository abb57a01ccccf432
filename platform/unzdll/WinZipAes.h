// WinZip AES encryption and decryption of one member's data: keys from the
// password and salt by PBKDF2-HMAC-SHA1 (1000 iterations), AES in counter
// mode with a little-endian counter starting at 1, HMAC-SHA1 over the
// encrypted bytes whose first 10 bytes end the member. Works on large blocks
// at once, so the hardware AES and SHA-1 paths of Crypto++ run at full speed.
#pragma once

#include <cryptopp/aes.h>
#include <cryptopp/hmac.h>
#include <cryptopp/sha.h>

#include <cstddef>
#include <cstdint>

class WinZipAes {
public:
    static constexpr size_t kVerifierSize = 2;
    static constexpr size_t kCodeSize = 10;
    // Salt length for a key of 16, 24 or 32 bytes.
    static size_t SaltSize(size_t keySize) { return keySize / 2; }

    // Derives the keys; salt holds SaltSize(keySize) bytes.
    WinZipAes(const char* password, const uint8_t* salt, size_t keySize);
    // The password verifier stored after the salt.
    const uint8_t* Verifier() const { return verifier_; }
    bool PasswordMatches(const uint8_t* verifier) const;
    // Encrypts the next bytes in place and authenticates them; any length, in order.
    void Encrypt(uint8_t* data, size_t length);
    // Authenticates and decrypts the next bytes in place; any length, in order.
    void Decrypt(uint8_t* data, size_t length);
    // Whether the authentication code at the member's end matches all data decrypted.
    bool Authentic(const uint8_t* code);
    // The authentication code of all data encrypted, kCodeSize bytes to end the member.
    void Code(uint8_t* code);

private:
    void XorKeyStream(uint8_t* data, size_t length);

    CryptoPP::AES::Encryption aes_;
    CryptoPP::HMAC<CryptoPP::SHA1> mac_;
    uint8_t verifier_[kVerifierSize] = {};
    uint64_t counter_ = 0;              // blocks used so far
    uint8_t stream_[16] = {};           // key stream of a block begun but not used up
    size_t streamUsed_ = sizeof stream_;
};
