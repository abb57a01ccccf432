#pragma once

#include "tools/Secrets.h"

#include <cstddef>
#include <string>
#include <string_view>

// The setup program deciphers texts of at most this many hex digits.
constexpr std::size_t kMaxEncipheredTextLength = 1023;

// Enciphers a text with the legacy DES-EDE2/SHA-1 passphrase scheme with MAC
// (its salt derived from passphrase and text, so a text always gets the same
// record) and returns the record as upper-case hex. Throws std::length_error
// when the hex form would exceed kMaxEncipheredTextLength.
std::string EncipherText(std::string_view plain, std::string_view passphrase);

// C++ source that defines the arrays declared in cipher/EncipheredTexts.h:
// the built-in passphrase in plain, the other four texts enciphered under it.
// Throws std::length_error naming the key of a text that is too long.
std::string MakeEncipheredTextsSource(const Secrets& secrets);
