#include "platform/vcl/IniFiles.h"

#include "platform/util/Utf8.h"
#include "platform/vcl/IniText.h"
#include "platform/winformats/Cp1252.h"

#include <istream>
#include <sstream>

namespace {

constexpr std::string_view kUtf16Mark = "\xFF\xFE";

std::string FromUtf16(std::string_view bytes)
{
    std::u16string wide;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        wide +=
            static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8);
    return util::Utf16ToUtf8(wide);
}

std::string ToUtf16(std::string_view text)
{
    std::string bytes(kUtf16Mark);
    for (const char16_t unit : util::Utf8ToUtf16Shown(text)) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

}  // namespace

TIniFile::Text TIniFile::ReadText()
{
    auto in = files_.OpenRead(fileName_);
    if (!in)
        return {};
    std::ostringstream bytes;
    bytes << in->rdbuf();
    const std::string_view file = bytes.view();
    if (file.starts_with(kUtf16Mark))
        return {FromUtf16(file.substr(kUtf16Mark.size())), true};
    return {sys::winformats::Cp1252ToUtf8(file), false};
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key, const std::string& defaultValue)
{
    return vcl::IniReadString(ReadText().utf8, section, key, defaultValue);
}

void TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value)
{
    const Text old = ReadText();
    const std::optional<std::string> text = vcl::IniWriteString(old.utf8, section, key, value);
    const std::optional<std::string> ansi = text && !old.unicode ? sys::winformats::Utf8ToCp1252(*text) : std::nullopt;
    if (!text || !files_.ReplaceAtomically(fileName_, ansi ? *ansi : ToUtf16(*text)))
        throw EIniFileException("Unable to write to " + fileName_);
}
