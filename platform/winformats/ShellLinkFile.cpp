#include "platform/winformats/ShellLinkFile.h"

#include "platform/util/Utf8.h"
#include "platform/winformats/Cp1252.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace sys::winformats {

namespace {

constexpr uint32_t kHeaderSize = 0x4C;
constexpr std::string_view kLinkClsid{
    // 00021401-0000-0000-C000-000000000046
    "\x01\x14\x02\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46", 16};

// LinkFlags
constexpr uint32_t kHasIdList = 0x01;
constexpr uint32_t kHasLinkInfo = 0x02;
constexpr uint32_t kHasName = 0x04;
constexpr uint32_t kHasRelativePath = 0x08;
constexpr uint32_t kHasWorkingDir = 0x10;
constexpr uint32_t kHasArguments = 0x20;
constexpr uint32_t kHasIconLocation = 0x40;
constexpr uint32_t kIsUnicode = 0x80;
constexpr uint32_t kLinkInfoHeaderSize = 0x1C;
constexpr uint32_t kLinkInfoUnicodeHeaderSize = 0x24;
constexpr uint32_t kVolumeIdAndLocalBasePath = 0x01;
constexpr uint32_t kDriveFixed = 3;

void PutLe(std::string& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

void PutString(std::string& out, const std::string& text)
{
    const std::string wide = util::Utf8ToUtf16Le(text);
    if (wide.size() / 2 > 0xFFFF)
        throw std::length_error("shell link text longer than 65535 UTF-16 units");
    PutLe(out, static_cast<uint32_t>(wide.size() / 2), 2);
    out += wide;
}

// Reads little-endian fields and byte runs; once anything runs past the end,
// every later read yields nothing and ok stays false.
struct Cursor {
    std::string_view bytes;
    size_t pos = 0;
    bool ok = true;

    std::string_view Take(size_t n)
    {
        if (!ok || n > bytes.size() - pos) {
            ok = false;
            return {};
        }
        pos += n;
        return bytes.substr(pos - n, n);
    }
    uint32_t Le(size_t n)
    {
        uint32_t value = 0;
        const std::string_view b = Take(n);
        for (size_t i = b.size(); i-- > 0;)
            value = value << 8 | static_cast<unsigned char>(b[i]);
        return value;
    }
};

// The bytes of a NUL-terminated string at an offset inside a block, without
// the NUL: ANSI (unit 1) or UTF-16 (unit 2).
std::optional<std::string_view> TerminatedAt(std::string_view block, uint32_t offset, size_t unit)
{
    for (size_t end = offset; end + unit <= block.size(); end += unit) {
        const std::string_view c = block.substr(end, unit);
        if (c.find_first_not_of('\0') == std::string_view::npos)
            return block.substr(offset, end - offset);
    }
    return std::nullopt;
}

// The target path of a LinkInfo: LocalBasePath followed by CommonPathSuffix,
// in their Unicode forms when the header carries them.
std::optional<std::string> ReadLinkInfoPath(std::string_view info)
{
    Cursor c{info};
    c.Take(4);  // LinkInfoSize, already checked by the caller
    const uint32_t headerSize = c.Le(4);
    const uint32_t flags = c.Le(4);
    c.Take(4);  // VolumeIDOffset
    uint32_t baseOffset = c.Le(4);
    c.Take(4);  // CommonNetworkRelativeLinkOffset
    uint32_t suffixOffset = c.Le(4);
    size_t unit = 1;
    if (headerSize >= kLinkInfoUnicodeHeaderSize) {
        baseOffset = c.Le(4);
        suffixOffset = c.Le(4);
        unit = 2;
    }
    if (!c.ok || headerSize < kLinkInfoHeaderSize)
        return std::nullopt;
    if ((flags & kVolumeIdAndLocalBasePath) == 0)
        return std::string();
    const auto base = TerminatedAt(info, baseOffset, unit);
    const auto suffix = TerminatedAt(info, suffixOffset, unit);
    if (!base || !suffix)
        return std::nullopt;
    // One text, decoded whole: a character may be split between the two.
    const std::string path = std::string(*base) + std::string(*suffix);
    return unit == 1 ? Cp1252ToUtf8(path) : util::Utf16LeToUtf8(path);
}

}  // namespace

std::string WriteShellLink(const ShellLinkData& link)
{
    const std::string path = link.path.substr(0, link.path.find('\0'));
    const uint32_t flags = kIsUnicode | (path.empty() ? 0 : kHasLinkInfo) |
                           (link.description.empty() ? 0 : kHasName) |
                           (link.workingDirectory.empty() ? 0 : kHasWorkingDir) |
                           (link.arguments.empty() ? 0 : kHasArguments) |
                           (link.iconLocation.empty() ? 0 : kHasIconLocation);
    std::string out;
    PutLe(out, kHeaderSize, 4);
    out += kLinkClsid;
    PutLe(out, flags, 4);
    out.append(4 + 3 * 8 + 4, '\0');  // target attributes, three times, target size: unknown
    PutLe(out, static_cast<uint32_t>(link.iconIndex), 4);
    PutLe(out, link.showCommand, 4);
    PutLe(out, link.hotkey, 2);
    out.append(2 + 4 + 4, '\0');  // reserved

    if (!path.empty()) {
        // VolumeID of a fixed drive with an empty label, then the path and an
        // empty common suffix; in Unicode too when Windows-1252 lacks a letter.
        const std::optional<std::string> ansi = Utf8ToCp1252(path);
        const std::string ansiPath = ansi ? *ansi : Utf8ToCp1252Replacing(path);
        const std::string widePath = ansi ? std::string() : util::Utf8ToUtf16Le(path);
        const uint32_t headerSize = ansi ? kLinkInfoHeaderSize : kLinkInfoUnicodeHeaderSize;
        constexpr uint32_t kVolumeIdSize = 0x11;
        const uint32_t baseOffset = headerSize + kVolumeIdSize;
        const auto suffixOffset = static_cast<uint32_t>(baseOffset + ansiPath.size() + 1);
        const uint32_t wideBaseOffset = suffixOffset + 1;
        const auto wideSuffixOffset = static_cast<uint32_t>(wideBaseOffset + widePath.size() + 2);
        PutLe(out, ansi ? suffixOffset + 1 : wideSuffixOffset + 2, 4);
        PutLe(out, headerSize, 4);
        PutLe(out, kVolumeIdAndLocalBasePath, 4);
        PutLe(out, headerSize, 4);
        PutLe(out, baseOffset, 4);
        PutLe(out, 0, 4);  // no network link
        PutLe(out, suffixOffset, 4);
        if (!ansi) {
            PutLe(out, wideBaseOffset, 4);
            PutLe(out, wideSuffixOffset, 4);
        }
        PutLe(out, kVolumeIdSize, 4);
        PutLe(out, kDriveFixed, 4);
        PutLe(out, 0, 4);     // serial number
        PutLe(out, 0x10, 4);  // label offset
        out += '\0';          // empty label
        out += ansiPath;
        out.append(2, '\0');  // path terminator, empty suffix
        if (!ansi) {
            out += widePath;
            out.append(4, '\0');  // path terminator, empty suffix
        }
    }
    for (const std::string* text :
         {&link.description, &link.workingDirectory, &link.arguments, &link.iconLocation})
        if (!text->empty())
            PutString(out, *text);
    PutLe(out, 0, 4);  // terminal block
    return out;
}

std::optional<ShellLinkData> ReadShellLink(std::string_view bytes)
{
    Cursor c{bytes};
    ShellLinkData link;
    if (c.Le(4) != kHeaderSize || c.Take(16) != kLinkClsid)
        return std::nullopt;
    const uint32_t flags = c.Le(4);
    c.Take(4 + 3 * 8 + 4);
    link.iconIndex = static_cast<int32_t>(c.Le(4));
    link.showCommand = c.Le(4);
    link.hotkey = static_cast<uint16_t>(c.Le(2));
    c.Take(2 + 4 + 4);

    if (flags & kHasIdList)
        c.Take(c.Le(2));
    if (flags & kHasLinkInfo) {
        const size_t start = c.pos;
        const uint32_t size = c.Le(4);  // counts itself
        c.pos = start;
        const auto path = ReadLinkInfoPath(c.Take(size));
        if (!path)
            return std::nullopt;
        link.path = *path;
    }
    std::string relativePath;  // read past, not needed
    const std::pair<uint32_t, std::string*> texts[] = {{kHasName, &link.description},
                                                       {kHasRelativePath, &relativePath},
                                                       {kHasWorkingDir, &link.workingDirectory},
                                                       {kHasArguments, &link.arguments},
                                                       {kHasIconLocation, &link.iconLocation}};
    for (const auto& [flag, text] : texts) {
        if ((flags & flag) == 0)
            continue;
        const size_t count = c.Le(2);
        *text = (flags & kIsUnicode) ? util::Utf16LeToUtf8(c.Take(2 * count)) : Cp1252ToUtf8(c.Take(count));
        // Some writers count the terminator too; the text ends before it.
        text->resize(std::min(text->size(), text->find('\0')));
    }
    // Extra data blocks (size and signature at least) up to the terminal block,
    // whose size is below 4.
    for (;;) {
        const uint32_t size = c.Le(4);
        if (!c.ok || (size >= 4 && size < 8))
            return std::nullopt;
        if (size < 4)
            return link;
        c.Take(size - 4);
    }
}

}  // namespace sys::winformats
