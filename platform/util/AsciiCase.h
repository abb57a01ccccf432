#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace util {

// Windows compares the names it knows without regard to case (files, drives,
// registry keys, script commands) by folding the ASCII letters only, whatever
// the locale: 'E' and 'e' are the same letter, the UTF-8 bytes of 'É' and 'é'
// are not.
constexpr char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string AsciiLower(std::string text)
{
    for (char& c : text)
        c = AsciiLower(c);
    return text;
}

inline bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

}  // namespace util
