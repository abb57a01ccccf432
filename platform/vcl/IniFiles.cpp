#include "platform/vcl/IniFiles.h"

#include "platform/vcl/IniText.h"

#include <istream>
#include <sstream>

std::string TIniFile::ReadText()
{
    auto in = files_.OpenRead(fileName_);
    if (!in)
        return "";
    std::ostringstream text;
    text << in->rdbuf();
    return text.str();
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key, const std::string& defaultValue)
{
    return vcl::IniReadString(ReadText(), section, key, defaultValue);
}

void TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value)
{
    const std::optional<std::string> text = vcl::IniWriteString(ReadText(), section, key, value);
    if (!text || !files_.ReplaceAtomically(fileName_, *text))
        throw EIniFileException("Unable to write to " + fileName_);
}
