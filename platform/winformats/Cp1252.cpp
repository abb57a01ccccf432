#include "platform/winformats/Cp1252.h"

namespace sys::winformats {

namespace {
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
}  // namespace

char16_t AnsiToUnit(unsigned char c)
{
    return c >= 0x80 && c < 0xA0 ? kCp1252High[c - 0x80] : char16_t{c};
}

char UnitToAnsi(char16_t unit)
{
    for (unsigned char c = 0x80; c < 0xA0; ++c)
        if (kCp1252High[c - 0x80] == unit)
            return static_cast<char>(c);
    return (unit < 0x80 || (unit >= 0xA0 && unit < 0x100)) ? static_cast<char>(unit) : '?';
}

std::u16string AnsiToUtf16(std::string_view text)
{
    std::u16string wide;
    for (const char c : text)
        wide += AnsiToUnit(static_cast<unsigned char>(c));
    return wide;
}

std::string Utf16ToAnsi(std::u16string_view text)
{
    std::string ansi;
    for (const char16_t unit : text)
        ansi += UnitToAnsi(unit);
    return ansi;
}

std::string AnsiToUtf8(std::string_view text)
{
    std::string utf8;
    for (const char c : text) {
        const char16_t unit = AnsiToUnit(static_cast<unsigned char>(c));
        if (unit < 0x80) {
            utf8 += static_cast<char>(unit);
        } else if (unit < 0x800) {
            utf8 += static_cast<char>(0xC0 | (unit >> 6));
            utf8 += static_cast<char>(0x80 | (unit & 0x3F));
        } else {
            utf8 += static_cast<char>(0xE0 | (unit >> 12));
            utf8 += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (unit & 0x3F));
        }
    }
    return utf8;
}

std::string Utf8ToAnsi(std::string_view text)
{
    std::string ansi;
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        bool valid = length != 0 && i + length <= text.size();
        char32_t point = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        for (size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            point = (point << 6) | (next & 0x3F);
        }
        if (!valid) {
            ansi += '?';
            ++i;
            continue;
        }
        ansi += point < 0x10000 ? UnitToAnsi(static_cast<char16_t>(point)) : '?';
        i += length;
    }
    return ansi;
}

}  // namespace sys::winformats
