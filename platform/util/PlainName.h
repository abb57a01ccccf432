#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace util {

// Why a name read from a file (an archive member, a container's target) is
// no plain file name that stays inside the folder it is written to and that
// Windows can make: empty, "." or "..", longer than 255 bytes, a control
// character, or a character Windows refuses in a name (a folder or drive
// separator among them). Nothing for a plain file name.
std::optional<std::string> PlainFileNameProblem(std::string_view name);

inline bool IsPlainFileName(std::string_view name)
{
    return !PlainFileNameProblem(name);
}

}  // namespace util
