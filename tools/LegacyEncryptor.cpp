/*
 * Assembles the whole filter chain in the constructor: input passes the hash filter, then the
 * cipher, then the caller's attachment.
 */
#include "tools/LegacyEncryptor.h"

#include "container/LegacyKeys.h"

#include <stdexcept>

LegacyEncryptor::LegacyEncryptor(std::string_view passphrase, const std::vector<std::uint8_t>& salt,
                                 CryptoPP::BufferedTransformation* attachment)
{
    // Taking ownership before the length check frees the attachment even when the salt is refused.
    std::unique_ptr<CryptoPP::BufferedTransformation> out(attachment);
    if (salt.size() != kSaltLength)
        throw std::invalid_argument("the legacy format takes an 8-byte salt");

    const LegacyKeys keys = DeriveLegacyKeys(passphrase, salt.data());
    mac_.SetKey(keys.macKey, keys.macKey.size());
    cipher_.SetKeyWithIV(keys.key, keys.key.size(), keys.iv, keys.iv.size());

    out->Put(salt.data(), salt.size());
    auto cipher = std::make_unique<CryptoPP::StreamTransformationFilter>(cipher_, out.release());
    // The key check is the first block enciphered.
    cipher->Put(keys.keyCheck, keys.keyCheck.size());
    // The key check bypassed this filter, so the MAC covers the data alone; true passes the data
    // on ahead of the MAC.
    input_ = std::make_unique<CryptoPP::HashFilter>(mac_, cipher.release(), true);
}
