#pragma once

#include <cryptopp/hmac.h>
#include <cryptopp/sha.h>

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// Salts made from what they protect, so that the same secrets and inputs
// always pack into the same bytes. A salt is HMAC-SHA-256 over the protected
// bytes under a key drawn from the protecting passphrase by PBKDF2 with a
// label of its purpose, so no two uses share a key. Equal inputs get equal
// salts; different inputs get salts unrelated to each other and to the
// content for anyone without the passphrase, as random ones would be.
class SaltHash {
public:
    SaltHash(std::string_view passphrase, std::string_view purpose);
    void Update(const void* data, std::size_t length);
    // The salt of everything given since the last call; at most 32 bytes.
    std::vector<std::uint8_t> Salt(std::size_t length);

private:
    CryptoPP::HMAC<CryptoPP::SHA256> mac_;
};
