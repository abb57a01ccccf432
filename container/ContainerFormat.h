#pragma once

// The payload containers of the install archive, as the packaging tool
// writes them and the setup program reads them.

#include "platform/winformats/Cp1252.h"

#include <array>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// The containers' base names, in the order the setup program unpacks them;
// the archive member "<base name>.cry" holds each.
inline constexpr std::array<std::string_view, 17> kContainerBaseNames{
    "license", "readme", "release", "orlfilter2", "wavdest", "picture01", "picture02", "editor", "effects",
    "karimport", "logo", "opendlg", "opendlga", "transitions", "orlisto_cfg", "orlisto_chm", "orlistot"};

// Where a container's product file goes, by the target kind of its header:
// 1 the Windows folder, 2 the system folder, 3 the product's plug-in folder,
// any other kind the product folder itself.
enum class TargetFolder { Windows, System, Plugin, Product };

inline TargetFolder TargetFolderOf(int kind)
{
    switch (kind) {
    case 1:
        return TargetFolder::Windows;
    case 2:
        return TargetFolder::System;
    case 3:
        return TargetFolder::Plugin;
    default:
        return TargetFolder::Product;
    }
}

// The plain header before a product file's bytes: target kind (1 byte), name
// length N (1), name (N bytes of Windows-1252, the ANSI code page of the
// format), digest length M (1), the MD5 as hex text (M). Here the name is
// UTF-8, as every name of the program.
struct ContainerHeader {
    int kind = 0;
    std::string name;
    std::string digest;
};

// The name as the header holds it; nothing when Windows-1252 cannot spell it.
inline std::optional<std::string> ContainerNameBytes(std::string_view name)
{
    return sys::winformats::Utf8ToCp1252(name);
}

// The header's bytes. Throws std::invalid_argument for a name that
// Windows-1252 cannot spell, std::length_error for a name or digest of more
// than 255 bytes, or a kind outside 0..255, which the layout cannot hold.
inline std::string EncodeContainerHeader(const ContainerHeader& header)
{
    const std::optional<std::string> name = ContainerNameBytes(header.name);
    if (!name)
        throw std::invalid_argument("a container's name holds a letter that Windows-1252 lacks");
    if (header.kind < 0 || header.kind > 255 || name->size() > 255 || header.digest.size() > 255)
        throw std::length_error("a container header holds bytes and texts of at most 255 bytes");
    std::string bytes;
    bytes += static_cast<char>(header.kind);
    bytes += static_cast<char>(name->size());
    bytes += *name;
    bytes += static_cast<char>(header.digest.size());
    bytes += header.digest;
    return bytes;
}

// The header's length as far as its first bytes tell: once it is not more
// than bytes.size(), the bytes hold the whole header.
inline std::size_t ContainerHeaderLength(std::string_view bytes)
{
    if (bytes.size() < 2)
        return 2;
    const std::size_t nameEnd = 2 + static_cast<unsigned char>(bytes[1]);
    if (bytes.size() <= nameEnd)
        return nameEnd + 1;
    return nameEnd + 1 + static_cast<unsigned char>(bytes[nameEnd]);
}

// The header at the start of bytes, which hold all of it (see above).
inline ContainerHeader DecodeContainerHeader(std::string_view bytes)
{
    const std::size_t nameLength = static_cast<unsigned char>(bytes[1]);
    return {static_cast<unsigned char>(bytes[0]), sys::winformats::Cp1252ToUtf8(bytes.substr(2, nameLength)),
            std::string(bytes.substr(3 + nameLength, static_cast<unsigned char>(bytes[2 + nameLength])))};
}
