#pragma once

#include <filesystem>
#include <functional>

namespace util {

// Replaces (or creates) a host file so that it is never left half-written:
// write puts the new contents into a hidden file beside the target (whose
// path it is given) and says whether all went well; only then is that file
// renamed over the target. On any failure it is removed and the old file
// stays as it was.
bool ReplaceByRename(const std::filesystem::path& target,
                     const std::function<bool(const std::filesystem::path& partial)>& write);

}  // namespace util
