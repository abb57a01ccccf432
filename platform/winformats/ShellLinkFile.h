#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sys::winformats {

// The fields of a shell link that IShellLinkW sets. Texts are UTF-8; an empty
// text means the field is absent.
struct ShellLinkData {
    std::string path;
    std::string description;
    std::string arguments;
    std::string workingDirectory;
    std::string iconLocation;
    int32_t iconIndex = 0;
    uint32_t showCommand = 1;  // SW_SHOWNORMAL
    uint16_t hotkey = 0;

    bool operator==(const ShellLinkData&) const = default;
};

// The bytes of a .lnk file in the Shell Link binary format: the header, a
// LinkInfo with the target as local path (no ID list, so the shell resolves
// the path), the non-empty texts as Unicode StringData (the IsUnicode flag),
// the terminal block. The LinkInfo holds the path in Windows-1252 where that
// spells it, else in Unicode too (its ANSI form then has '?' for each
// character it lacks). The path ends at its first NUL, as the C string
// IShellLinkW takes would. Throws std::length_error for a text of more than
// 65535 UTF-16 units, which the format cannot hold.
std::string WriteShellLink(const ShellLinkData& link);

// Reads a .lnk file back. Accepts ID lists, ANSI (Windows-1252) or Unicode
// texts, Unicode LinkInfo paths, which it prefers, and extra data blocks; a
// link without a local path (a network-only one) reads with an empty path.
// Any truncated or inconsistent input gives nullopt.
std::optional<ShellLinkData> ReadShellLink(std::string_view bytes);

}  // namespace sys::winformats
