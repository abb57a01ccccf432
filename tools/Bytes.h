#pragma once

#include <cryptopp/config.h>

#include <string_view>

// A string's characters as the bytes Crypto++ takes.
inline const CryptoPP::byte* Bytes(std::string_view s) { return reinterpret_cast<const CryptoPP::byte*>(s.data()); }
