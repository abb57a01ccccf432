/*
 * Keeps string settings in an INI file by decoding its bytes to UTF-8, passing them to the text
 * functions in IniText and encoding the result again. Nothing is cached: each read or write loads
 * the whole file anew.
 */
#include "platform/vcl/IniFiles.h"

#include "platform/util/Utf8.h"
#include "platform/vcl/IniText.h"
#include "platform/winformats/Cp1252.h"

#include <istream>
#include <sstream>

namespace {

constexpr std::string_view kUtf16Mark = "\xFF\xFE";

}  // namespace

TIniFile::Text TIniFile::ReadText()
{
    auto in = files_.OpenRead(fileName_);
    // A file that cannot be opened counts as empty ANSI text, so reads give the default.
    if (!in)
        return {};
    std::ostringstream bytes;
    bytes << in->rdbuf();
    const std::string_view file = bytes.view();
    if (file.starts_with(kUtf16Mark))
        return {util::Utf16LeToUtf8(file.substr(kUtf16Mark.size())), true};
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
    // Left empty for a file already in UTF-16 or for text that has no ANSI form; the write below
    // then uses UTF-16.
    const std::optional<std::string> ansi = text && !old.unicode ? sys::winformats::Utf8ToCp1252(*text) : std::nullopt;
    if (!text || !files_.ReplaceAtomically(fileName_, ansi ? *ansi : std::string(kUtf16Mark) + util::Utf8ToUtf16Le(*text)))
        throw EIniFileException("Unable to write to " + fileName_);
}
