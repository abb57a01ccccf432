#pragma once

#include <string>

namespace util {

// Case-insensitive wildcard match of one name against a pattern with * and ?;
// "*.*" matches every name, as on Windows.
bool MatchesWildcard(const std::string& name, const std::string& pattern);

}  // namespace util
