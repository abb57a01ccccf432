#include "tools/DerivedSalt.h"

#include "tools/Bytes.h"

#include <cryptopp/pwdbased.h>

#include <stdexcept>

namespace {

// More work per guessed passphrase than the formats' own key derivations
// take (200 rounds of SHA-1 for the legacy format, 1000 PBKDF2-HMAC-SHA1
// rounds for WinZip AES), so a salt is never the cheaper way to test a guess.
constexpr unsigned kIterations = 10000;

}  // namespace

SaltHash::SaltHash(std::string_view passphrase, std::string_view purpose)
{
    CryptoPP::SecByteBlock key(CryptoPP::SHA256::DIGESTSIZE);
    CryptoPP::PKCS5_PBKDF2_HMAC<CryptoPP::SHA256>().DeriveKey(key, key.size(), 0, Bytes(passphrase), passphrase.size(),
                                                               Bytes(purpose), purpose.size(), kIterations);
    mac_.SetKey(key, key.size());
}

void SaltHash::Update(const void* data, std::size_t length)
{
    mac_.Update(static_cast<const CryptoPP::byte*>(data), length);
}

std::vector<std::uint8_t> SaltHash::Salt(std::size_t length)
{
    if (length > CryptoPP::SHA256::DIGESTSIZE)
        throw std::length_error("a salt takes at most 32 bytes");
    std::vector<std::uint8_t> salt(length);
    mac_.TruncatedFinal(salt.data(), length);
    return salt;
}
