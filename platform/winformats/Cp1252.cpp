#include "platform/winformats/Cp1252.h"

#include "platform/util/Utf8.h"

namespace sys::winformats {

namespace {

constexpr char16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The byte of a UTF-16 unit; nothing when it has none.
std::optional<char> UnitToCp1252(char16_t unit)
{
    for (unsigned char c = 0x80; c < 0xA0; ++c)
        if (kCp1252High[c - 0x80] == unit)
            return static_cast<char>(c);
    if (unit < 0x80 || (unit >= 0xA0 && unit < 0x100))
        return static_cast<char>(unit);
    return std::nullopt;
}

// Each character's byte, or the substitute; nothing for a character without a
// byte when there is no substitute.
std::optional<std::string> Encode(std::string_view text, std::optional<char> substitute)
{
    const std::u16string wide = util::Utf8ToUtf16Shown(text);
    std::string bytes;
    for (size_t i = 0; i < wide.size(); ++i) {
        const std::optional<char> byte = UnitToCp1252(wide[i]);
        if (!byte && !substitute)
            return std::nullopt;
        bytes += byte ? *byte : *substitute;
        // A character beyond the Basic Multilingual Plane is one substitute, not two.
        if (!byte && wide[i] >= 0xD800 && wide[i] < 0xDC00 && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
            wide[i + 1] < 0xE000)
            ++i;
    }
    return bytes;
}

}  // namespace

char16_t Cp1252ToUnit(unsigned char c)
{
    return c >= 0x80 && c < 0xA0 ? kCp1252High[c - 0x80] : char16_t{c};
}

std::string Cp1252ToUtf8(std::string_view bytes)
{
    std::u16string wide;
    for (const char c : bytes)
        wide += Cp1252ToUnit(static_cast<unsigned char>(c));
    return util::Utf16ToUtf8(wide);
}

std::optional<std::string> Utf8ToCp1252(std::string_view text)
{
    if (!util::Utf8ToUtf16(text))
        return std::nullopt;
    return Encode(text, std::nullopt);
}

std::string Utf8ToCp1252Replacing(std::string_view text)
{
    return *Encode(text, '?');
}

}  // namespace sys::winformats
