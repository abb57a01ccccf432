/*
 * Converts between Windows-1252 bytes and UTF-16, one byte to one unit, so a text keeps its length
 * both ways; only bytes 0x80 to 0x9F need a table, as the others equal their unit.
 */
#include "platform/posix/Cp1252.h"

namespace sys::posix {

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
    // Units 0x80 to 0x9F missing from the table also become '?', and a surrogate pair becomes two.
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

}  // namespace sys::posix
