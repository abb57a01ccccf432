#pragma once

#include <string>

namespace util {

// Whether a name read from a file (an archive member, a container's target)
// is a plain file name that stays inside the folder it is written to: no
// folder part, no drive, no "." or "..", no control characters.
bool IsPlainFileName(const std::string& name);

}  // namespace util
