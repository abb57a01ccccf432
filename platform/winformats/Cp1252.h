#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sys::winformats {

// Windows-1252, the ANSI code page of Western Windows systems, for the stored
// formats that hold text in it: the installation record an earlier version
// wrote, the containers' name field, the ANSI strings of shell links. Bytes
// 0x80-0x9F map to its characters (the five it leaves undefined to U+0081 and
// so on, as Windows does), every other byte to the code point of its value, so
// each byte has its own character and texts go both ways unchanged.
char16_t Cp1252ToUnit(unsigned char c);

// Windows-1252 bytes as UTF-8 text.
std::string Cp1252ToUtf8(std::string_view bytes);

// UTF-8 text in Windows-1252; nothing when a character has no byte there (or
// the text is no UTF-8).
std::optional<std::string> Utf8ToCp1252(std::string_view text);

// The same, with '?' for each character without a byte, as Windows writes the
// ANSI form beside a Unicode one: '?' is in no file name, so it names no other.
std::string Utf8ToCp1252Replacing(std::string_view text);

}  // namespace sys::winformats
