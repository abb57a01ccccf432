#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The program's one text encoding: every std::string that holds a name or a
// text is UTF-8. It becomes UTF-16 only where Windows is called (the Win32
// ports and the Win32 view, through WideText.h); Windows-1252 and the OEM code
// page appear only where a stored format asks for them.
namespace util {

// UTF-16 of UTF-8 text; nothing when a byte is no part of a UTF-8 character,
// so that a broken name is refused rather than turned into another. A
// surrogate written on its own (as Utf16ToUtf8 writes an unpaired one) comes
// back as that unit.
std::optional<std::u16string> Utf8ToUtf16(std::string_view text);

// The same for text that is only shown: a byte that is no part of a UTF-8
// character is shown as U+FFFD.
std::u16string Utf8ToUtf16Shown(std::string_view text);

// UTF-8 of UTF-16 text. An unpaired surrogate, which Windows allows in file
// names, is written as its own three bytes, so every name goes both ways.
std::string Utf16ToUtf8(std::u16string_view text);

// UTF-16 little endian bytes, as files and stored formats hold them, as UTF-8
// (a last odd byte is dropped), and UTF-8 text as those bytes.
std::string Utf16LeToUtf8(std::string_view bytes);
std::string Utf8ToUtf16Le(std::string_view text);

// The characters (code points) of UTF-8 text, a byte that is no part of one
// counted as one: the columns it takes in a terminal, about.
std::size_t CodePoints(std::string_view text);

// The length of the UTF-8 character that starts at text[at], at least 1.
std::size_t CharacterLength(std::string_view text, std::size_t at);

}  // namespace util
