/*
 * Converts single lines of the registry text: ValueLine and EscapeKeyName write them, ParseKeyLine
 * and ParseValueLine read them back. The writing side escapes control characters, so a name or
 * text never breaks its line, and the reading side undoes exactly those escapes. Key names use
 * percent escapes, quoted texts use backslashes. A parser accepts a line as a whole or returns
 * nullopt, and no state is kept between calls.
 */
#include "platform/winformats/RegistryText.h"

#include "platform/util/AsciiCase.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace sys::winformats::regtext {

namespace {

// Indexed by RegRoot, and ParseKeyLine turns a position back into the enumerator, so the order
// must match the enum.
constexpr std::array<std::string_view, 4> kRootNames = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER",
                                                        "HKEY_LOCAL_MACHINE", "HKEY_USERS"};

// Bytes from 0x80 up are not control characters here and are written unchanged. The parameter is
// unsigned so that they don't compare as negative and below 0x20.
bool IsControl(unsigned char c)
{
    return c < 0x20 || c == 0x7F;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// One to maxDigits hex digits and nothing else.
std::optional<uint32_t> ParseHex(std::string_view s, size_t maxDigits)
{
    // Callers allow at most 8 digits, which just fill the 32 bits of value; more would shift the
    // first ones out.
    if (s.empty() || s.size() > maxDigits)
        return std::nullopt;
    uint32_t value = 0;
    for (char c : s) {
        if (HexDigit(c) < 0)
            return std::nullopt;
        value = value << 4 | static_cast<uint32_t>(HexDigit(c));
    }
    return value;
}

// Exactly two hex digits at pos.
std::optional<char> ParseByte(std::string_view s, size_t pos)
{
    // The test on pos comes first, because s.size() - pos would wrap to a huge number if pos lay
    // behind the end.
    const auto byte =
        pos <= s.size() && s.size() - pos >= 2 ? ParseHex(s.substr(pos, 2), 2) : std::nullopt;
    if (!byte)
        return std::nullopt;
    return static_cast<char>(*byte);
}

// Pads with zeros to at least the given digits and never cuts: Hex(10, 2) is "0a", Hex(300, 1) is
// "12c". A 32-bit value needs 8 digits at most, so the buffer is ample for the widths used here.
std::string Hex(uint32_t value, int digits)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%0*x", digits, value);
    return buffer;
}

std::optional<std::string> UnescapeKeyName(std::string_view text)
{
    std::string name;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            name += text[i];
            continue;
        }
        const auto byte = ParseByte(text, i + 1);
        if (!byte)
            return std::nullopt;
        name += *byte;
        // Passes the two digits; the loop itself steps over the percent sign. "a%25b" becomes
        // "a%b".
        i += 2;
    }
    return name;
}

std::string Quote(std::string_view text)
{
    std::string out = "\"";
    for (char c : text) {
        // The backslash must be escaped as well as the quote, or a text ending in one would hide
        // the closing quote from ParseQuoted.
        if (c == '\\' || c == '"')
            out += {'\\', c};
        else if (IsControl(static_cast<unsigned char>(c)))
            out += "\\x" + Hex(static_cast<unsigned char>(c), 2);
        else
            out += c;
    }
    return out + '"';
}

// A quoted text starting at pos; pos ends behind the closing quote.
std::optional<std::string> ParseQuoted(std::string_view s, size_t& pos)
{
    if (pos >= s.size() || s[pos] != '"')
        return std::nullopt;
    std::string text;
    // pos stands behind c once it is read, so the branches look at the character after a
    // backslash. Any escape but a backslash, a quote or x with two hex digits fails, and so does a
    // text that ends without its closing quote.
    for (++pos; pos < s.size();) {
        const char c = s[pos++];
        if (c == '"')
            return text;
        if (c != '\\') {
            text += c;
        } else if (pos < s.size() && (s[pos] == '\\' || s[pos] == '"')) {
            text += s[pos++];
        } else if (pos < s.size() && s[pos] == 'x') {
            const auto byte = ParseByte(s, pos + 1);
            if (!byte)
                return std::nullopt;
            text += *byte;
            // Skips the x and its two digits.
            pos += 3;
        } else {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::string FormatData(const RegValue& value)
{
    if (value.type == kRegSz)
        return Quote(value.data);
    // A DWORD whose data is not 4 bytes long falls through to the hex form, which keeps its type
    // and bytes as they are.
    if (value.type == kRegDword && value.data.size() == 4) {
        uint32_t n = 0;
        // Goes from the last byte to the first, as the data is little-endian: bytes 01 02 00 00
        // give dword:00000201.
        for (size_t i = 4; i-- > 0;)
            n = n << 8 | static_cast<unsigned char>(value.data[i]);
        return "dword:" + Hex(n, 8);
    }
    std::string out = value.type == kRegBinary ? "hex:" : "hex(" + Hex(value.type, 1) + "):";
    for (size_t i = 0; i < value.data.size(); ++i)
        out += (i ? "," : "") + Hex(static_cast<unsigned char>(value.data[i]), 2);
    return out;
}

std::optional<RegValue> ParseData(std::string_view d)
{
    if (d.substr(0, 1) == "\"") {
        size_t pos = 0;
        auto text = ParseQuoted(d, pos);
        // The closing quote must end the line; anything behind it makes the value invalid.
        if (!text || pos != d.size())
            return std::nullopt;
        return RegValue{kRegSz, std::move(*text)};
    }
    if (d.substr(0, 6) == "dword:") {
        // Fewer than 8 digits are accepted, so dword:1 gives the bytes 01 00 00 00.
        const auto n = ParseHex(d.substr(6), 8);
        if (!n)
            return std::nullopt;
        std::string bytes;
        for (int i = 0; i < 4; ++i)
            bytes += static_cast<char>(*n >> (8 * i) & 0xFF);
        return RegValue{kRegDword, bytes};
    }
    // Binary is the type for plain "hex:"; the form with a number in parentheses replaces it.
    RegValue value{kRegBinary, {}};
    if (d.substr(0, 4) == "hex(") {
        const size_t close = d.find("):");
        const auto type =
            close == std::string_view::npos ? std::nullopt : ParseHex(d.substr(4, close - 4), 8);
        if (!type)
            return std::nullopt;
        value.type = *type;
        d.remove_prefix(close + 2);
    } else if (d.substr(0, 4) == "hex:") {
        d.remove_prefix(4);
    } else {
        return std::nullopt;
    }
    for (size_t i = 0; i < d.size(); i += 3) {  // "xx,xx,xx"
        const auto byte = ParseByte(d, i);
        // Each pair but the last needs a comma behind it, and the last test refuses a comma at the
        // end: "01,02" passes, "01," fails because i + 3 equals its size 3. An empty list skips
        // the loop and gives empty data.
        if (!byte || (i + 2 < d.size() && d[i + 2] != ',') || i + 3 == d.size())
            return std::nullopt;
        value.data += *byte;
    }
    return value;
}

}  // namespace

std::string_view RootName(RegRoot root)
{
    return kRootNames[static_cast<size_t>(root)];
}

std::string ValueLine(std::string_view name, const RegValue& value)
{
    return (name.empty() ? "@" : Quote(name)) + "=" + FormatData(value);
}

// The percent sign is escaped too, otherwise a key really named "%41" would come back as "A".
std::string EscapeKeyName(std::string_view name)
{
    std::string out;
    for (char c : name)
        out += IsControl(static_cast<unsigned char>(c)) || c == '%'
                   ? "%" + Hex(static_cast<unsigned char>(c), 2)
                   : std::string(1, c);
    return out;
}

std::optional<KeyLine> ParseKeyLine(std::string_view line)
{
    if (line.size() < 2 || line.front() != '[' || line.back() != ']')
        return std::nullopt;
    const std::string_view inner = line.substr(1, line.size() - 2);
    const size_t slash = inner.find('\\');
    const auto root = std::find_if(kRootNames.begin(), kRootNames.end(), [&](std::string_view r) {
        // Without a backslash, slash is npos and substr takes the whole text, so the line names
        // the root itself and its path stays empty.
        return util::EqualsIgnoringCase(r, inner.substr(0, slash));
    });
    if (root == kRootNames.end())
        return std::nullopt;
    KeyLine key{static_cast<RegRoot>(root - kRootNames.begin()), {}};
    if (slash == std::string_view::npos)
        return key;
    // Splits at backslashes before unescaping. A name that contains one afterwards, written as
    // %5c, is refused, because in key.path it would look like two names.
    for (std::string_view rest = inner.substr(slash + 1);;) {
        const size_t end = rest.find('\\');
        const auto name = UnescapeKeyName(rest.substr(0, end));
        if (!name || name->empty() || name->find('\\') != std::string::npos)
            return std::nullopt;
        key.path += (key.path.empty() ? "" : "\\") + *name;
        if (end == std::string_view::npos)
            return key;
        rest.remove_prefix(end + 1);
    }
}

std::optional<std::pair<std::string, RegValue>> ParseValueLine(std::string_view line)
{
    size_t pos = 0;
    std::optional<std::string> name;
    if (line.substr(0, 1) == "@") {
        // Makes the name present but empty, which stands for the default value. Left as nullopt it
        // would count as a parse failure below.
        name.emplace();
        pos = 1;
    } else {
        name = ParseQuoted(line, pos);
    }
    // ParseQuoted has moved pos behind the closing quote, so the equals sign must follow at once,
    // with no space between. substr is valid even when pos is the end of the line and then gives
    // an empty text.
    if (!name || line.substr(pos, 1) != "=")
        return std::nullopt;
    auto value = ParseData(line.substr(pos + 1));
    if (!value)
        return std::nullopt;
    return std::pair{std::move(*name), std::move(*value)};
}

}  // namespace sys::winformats::regtext
