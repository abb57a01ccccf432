#include "cipher/ttmp.h"

#include "cipher/EncipheredTexts.h"

#include <cryptopp/default.h>
#include <cryptopp/hex.h>

#include <algorithm>
#include <cstring>

ttmp* Deciphering = nullptr;

namespace {
constexpr size_t kBufferSize = 1024;
}  // namespace

std::string ttmp::DecipherText(const char* text)
{
    if (text == nullptr)
        return {};
    // A text that would not fit a buffer of the original size with its terminator is refused.
    const size_t length = strnlen(text, kBufferSize);
    if (length >= kBufferSize)
        return {};

    try {
        // The decryptor checks the key, the padding and the MAC and throws on
        // any failure; such a text deciphers to the empty string.
        CryptoPP::HexDecoder decoder(new CryptoPP::LegacyDecryptorWithMAC(BuiltinPassphrase));
        decoder.Put(reinterpret_cast<const CryptoPP::byte*>(text), length);
        decoder.MessageEnd();
        std::string plain(static_cast<size_t>(std::min<CryptoPP::lword>(decoder.MaxRetrievable(), kBufferSize - 1)),
                          '\0');
        decoder.Get(reinterpret_cast<CryptoPP::byte*>(plain.data()), plain.size());
        // The plain text ends at its first NUL, as the C string it was.
        plain.resize(std::strlen(plain.c_str()));
        return plain;
    } catch (const CryptoPP::Exception&) {
        return {};
    }
}
