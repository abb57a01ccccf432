/*
 * Converts between UTF-8 and UTF-16 one code point at a time: DecodeAt reads one from UTF-8,
 * PutUtf16 and PutUtf8 write one. The strict and the lenient conversion to UTF-16 share Decode and
 * differ only in what a bad byte does. CharacterLength and CodePoints step by the same decoder, so
 * they agree with the conversions on where a character ends.
 */
#include "platform/util/Utf8.h"

namespace util {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The code point of the UTF-8 character at text[at] and its length; length 0
// for a byte that starts no well-formed character (a stray continuation, an
// overlong form, a point beyond U+10FFFF, a character cut short).
struct Decoded {
    char32_t point = 0;
    std::size_t length = 0;
};

// Needs at < text.size(), as the first byte is read unchecked. The lead byte gives the length, the
// top bits and the smallest point that needs this length; each further byte adds six bits. E2 82
// AC goes from 2 to 0x82 to 0x20AC.
Decoded DecodeAt(std::string_view text, std::size_t at)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    char32_t point = 0;
    char32_t smallest = 0;
    if (lead < 0x80)
        return {lead, 1};
    if ((lead & 0xE0) == 0xC0) {
        length = 2, point = lead & 0x1F, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, point = lead & 0x0F, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, point = lead & 0x07, smallest = 0x10000;
    } else {
        return {};
    }
    if (text.size() - at < length)
        return {};
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[at + k]);
        if ((next & 0xC0) != 0x80)
            return {};
        point = (point << 6) | (next & 0x3F);
    }
    // C0 80 decodes to 0, below the 0x80 that two bytes must reach, and is refused as overlong.
    // Surrogates pass this test, which the round trip of unpaired ones depends on.
    if (point < smallest || point > 0x10FFFF)
        return {};
    return {point, length};
}

void PutUtf16(std::u16string& out, char32_t point)
{
    if (point < 0x10000) {
        out += static_cast<char16_t>(point);
        return;
    }
    // Twenty bits remain, ten for each unit: 0x1F600 leaves 0xF600, which gives D83D and DE00.
    point -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (point >> 10));
    out += static_cast<char16_t>(0xDC00 + (point & 0x3FF));
}

void PutUtf8(std::string& out, char32_t point)
{
    if (point < 0x80) {
        out += static_cast<char>(point);
    } else if (point < 0x800) {
        out += static_cast<char>(0xC0 | (point >> 6));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        out += static_cast<char>(0xE0 | (point >> 12));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (point >> 18));
        out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    }
}

// Each half of the surrogate range spans 0x400 units; first is 0xD800 for the leading half and
// 0xDC00 for the trailing one.
bool IsSurrogate(char32_t unit, char32_t first)
{
    return unit >= first && unit < first + 0x400;
}

// Decodes the whole text; a bad byte is replaced, or ends the decoding with nothing.
std::optional<std::u16string> Decode(std::string_view text, bool replaceBad)
{
    std::u16string out;
    // Enough without growing: no character takes more UTF-16 units than it has UTF-8 bytes, and a
    // bad byte becomes one unit.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const Decoded decoded = DecodeAt(text, i);
        if (decoded.length == 0) {
            if (!replaceBad)
                return std::nullopt;
            out += static_cast<char16_t>(kReplacement);
            // Only one byte is skipped, so a good character right after a bad byte is still found.
            // E2 82 at the end of the text gives two replacements.
            ++i;
            continue;
        }
        PutUtf16(out, decoded.point);
        i += decoded.length;
    }
    return out;
}

}  // namespace

std::optional<std::u16string> Utf8ToUtf16(std::string_view text)
{
    return Decode(text, false);
}

std::u16string Utf8ToUtf16Shown(std::string_view text)
{
    // With replaceBad set, Decode has no path that returns nothing, so the result can be
    // dereferenced.
    return *Decode(text, true);
}

std::string Utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t unit = text[i];
        if (IsSurrogate(unit, 0xD800) && i + 1 < text.size() && IsSurrogate(text[i + 1], 0xDC00)) {
            // D83D DE00 joins to 0x10000 + 0xF400 + 0x200 = 0x1F600; the extra step of i then
            // skips the second unit.
            PutUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else {
            PutUtf8(out, unit);  // an unpaired surrogate too, as its own three bytes
        }
    }
    return out;
}

std::string Utf16LeToUtf8(std::string_view bytes)
{
    std::u16string wide;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        wide += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                      static_cast<unsigned char>(bytes[i + 1]) << 8);
    return Utf16ToUtf8(wide);
}

std::string Utf8ToUtf16Le(std::string_view text)
{
    std::string bytes;
    for (const char16_t unit : Utf8ToUtf16Shown(text)) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

std::size_t CharacterLength(std::string_view text, std::size_t at)
{
    const std::size_t length = DecodeAt(text, at).length;
    // A bad byte counts as 1, so a loop that steps by this length, as in CodePoints, cannot stand
    // still.
    return length == 0 ? 1 : length;
}

std::size_t CodePoints(std::string_view text)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); i += CharacterLength(text, i))
        ++count;
    return count;
}

}  // namespace util
