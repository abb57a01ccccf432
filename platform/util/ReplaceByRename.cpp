/*
 * Has a callback write a file beside the target, then renames it into place or removes it.
 */
#include "platform/util/ReplaceByRename.h"

namespace util {

namespace fs = std::filesystem;

bool ReplaceByRename(const fs::path& target, const std::function<bool(const fs::path& partial)>& write)
{
    const fs::path partial =
        target.parent_path() / std::string(".").append(target.filename().string()).append(".orlisto-new");
    std::error_code ec;
    if (write(partial)) {
        fs::rename(partial, target, ec);
        if (!ec)
            return true;
    }
    // The error code form keeps a failed removal from throwing; the result is false either way.
    fs::remove(partial, ec);
    return false;
}

}  // namespace util
