#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vcl {

// The private-profile (INI) rules of GetPrivateProfileStringW and
// WritePrivateProfileStringW as functions of UTF-8 text; TIniFile reads the
// file, calls them and writes the result back. Lines end in CR LF or LF; "[section]" lines
// open sections, "key=value" lines hold entries, ';' lines are comments.
// Section and key names match without regard to ASCII case, and blanks around
// names and values don't count. The first matching section and, inside it,
// the first matching key are the ones read and written.

// The value of the key, or the default when the section or key is missing;
// quotes around the whole value and the default's trailing blanks are dropped,
// and at most 2047 UTF-16 units are returned (a 2048-unit buffer), never
// part of a character.
std::string IniReadString(std::string_view text, std::string_view section, std::string_view key,
                          std::string_view defaultValue);

// The text with the key set to the value: in place when the key exists
// (every other byte of the text kept), as a new line after the section's last
// non-blank line when the key is missing, as a new section at the end when the
// section is missing. New lines use the text's line ending (CR LF when it has
// none). nullopt when the section, key or value holds a CR or LF, which would
// add lines of its own.
std::optional<std::string> IniWriteString(std::string_view text, std::string_view section,
                                          std::string_view key, std::string_view value);

}  // namespace vcl
