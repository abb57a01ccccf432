#pragma once

#include "container/LegacyKeys.h"

#include <cryptopp/des.h>
#include <cryptopp/filters.h>
#include <cryptopp/hmac.h>
#include <cryptopp/modes.h>
#include <cryptopp/sha.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

// Crypto++'s legacy password-based format with MAC, as LegacyDecryptorWithMAC
// reads it: the 8-byte salt, then DES-EDE2 in CBC mode (key and IV mashed
// from passphrase and salt) over a key check, the data and an HMAC-SHA1 of
// the data. Crypto++'s LegacyEncryptorWithMAC draws the salt from the clock;
// this one is given it, so its output depends on its inputs alone.
class LegacyEncryptor {
public:
    static constexpr std::size_t kSaltLength = LegacyKeys::kSaltLength;

    // Writes the salt to attachment at once; attachment is owned from here on.
    LegacyEncryptor(std::string_view passphrase, const std::vector<std::uint8_t>& salt,
                    CryptoPP::BufferedTransformation* attachment);
    // Where the data goes; its MessageEnd() finishes the output.
    CryptoPP::BufferedTransformation& Input() { return *input_; }

private:
    CryptoPP::CBC_Mode<CryptoPP::DES_EDE2>::Encryption cipher_;
    CryptoPP::HMAC<CryptoPP::SHA1> mac_;
    std::unique_ptr<CryptoPP::HashFilter> input_;
};
