#include "cipher/ttmp.h"

#include "cipher/EncipheredTexts.h"

#include <cryptopp/default.h>
#include <cryptopp/hex.h>

#include <algorithm>
#include <cstring>

ttmp* Deciphering = nullptr;

namespace {
constexpr size_t kBufferSize = 1024;
// One buffer per thread: a container may be deciphering on another.
thread_local char deciphered[kBufferSize];
}  // namespace

char* ttmp::DecipherText(const char* text)
{
    deciphered[0] = '\0';
    if (text == nullptr)
        return deciphered;
    // A text that would not fit the local buffer with its terminator is refused.
    const size_t length = strnlen(text, kBufferSize);
    if (length >= kBufferSize)
        return deciphered;

    char cipherText[kBufferSize];
    char passphrase[kBufferSize];
    std::memcpy(cipherText, text, length + 1);
    std::strncpy(passphrase, BuiltinPassphrase, kBufferSize - 1);
    passphrase[kBufferSize - 1] = '\0';

    try {
        // The decryptor checks the key, the padding and the MAC and throws on
        // any failure; such a text deciphers to the empty string.
        CryptoPP::HexDecoder decoder(new CryptoPP::LegacyDecryptorWithMAC(passphrase));
        decoder.Put(reinterpret_cast<const CryptoPP::byte*>(cipherText), length);
        decoder.MessageEnd();
        const size_t ready = static_cast<size_t>(std::min<CryptoPP::lword>(decoder.MaxRetrievable(), kBufferSize - 1));
        decoder.Get(reinterpret_cast<CryptoPP::byte*>(deciphered), ready);
        deciphered[ready] = '\0';
    } catch (const CryptoPP::Exception&) {
        deciphered[0] = '\0';
    }
    return deciphered;
}
