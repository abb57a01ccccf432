#pragma once

#include "platform/winformats/RegistryStore.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

// The lines of the registry store's REGEDIT4 text. Any byte may appear in
// names and values: quoted texts escape \\, \" and control bytes (\xHH); key
// names escape control bytes and '%' as %HH.
namespace sys::winformats::regtext {

std::string_view RootName(RegRoot root);
std::string EscapeKeyName(std::string_view name);
// "@=data" for the default value, "\"name\"=data" for any other.
std::string ValueLine(std::string_view name, const RegValue& value);

struct KeyLine {
    RegRoot root;
    std::string path;  // names below the root, unescaped, joined by backslashes
};
// "[ROOT]" or "[ROOT\name\name]".
std::optional<KeyLine> ParseKeyLine(std::string_view line);
std::optional<std::pair<std::string, RegValue>> ParseValueLine(std::string_view line);

}  // namespace sys::winformats::regtext
