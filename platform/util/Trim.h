#pragma once

#include <string_view>

namespace util {

// The text without the blanks at either end: spaces, tabs and the carriage
// return of a line read from a Windows text file, unless told others.
inline std::string_view Trim(std::string_view text, std::string_view blanks = " \t\r")
{
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) + 1 - first);
}

}  // namespace util
