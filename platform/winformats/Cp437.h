#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sys::winformats {

// The stand-in's OEM code page, in which its command interpreter reads batch
// scripts: code page 437, the OEM code page beside Windows-1252. Bytes below
// 0x80 are the same in both.

// ANSI (Windows-1252) text in code page 437; nothing when a character has no
// byte there.
std::optional<std::string> AnsiToOem(std::string_view text);

// Code page 437 text in ANSI; a character without an ANSI byte becomes '?'.
std::string OemToAnsi(std::string_view text);

}  // namespace sys::winformats
