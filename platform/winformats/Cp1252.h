#pragma once

#include <string>
#include <string_view>

namespace sys::winformats {

// The stand-in's ANSI code page is Windows-1252, the code page of Western
// Windows systems. Bytes 0x80-0x9F map to its characters (the five it leaves
// undefined to U+0081 and so on, as Windows does), every other byte to the
// code point of its value, so each byte has its own UTF-16 unit and texts go
// both ways unchanged. A unit without a byte becomes '?', as
// WideCharToMultiByte gives.
char16_t AnsiToUnit(unsigned char c);
char UnitToAnsi(char16_t unit);

std::u16string AnsiToUtf16(std::string_view text);
std::string Utf16ToAnsi(std::u16string_view text);

// ANSI text in UTF-8, the text of the host's file names and of its window
// toolkit, and back; a character without an ANSI byte, and a byte that is no
// part of a UTF-8 character, becomes '?'.
std::string AnsiToUtf8(std::string_view text);
std::string Utf8ToAnsi(std::string_view text);

}  // namespace sys::winformats
