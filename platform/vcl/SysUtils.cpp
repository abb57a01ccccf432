#include "platform/vcl/SysUtils.h"

namespace {
size_t NameStart(const std::string& path)
{
    const size_t cut = path.find_last_of("\\/:");
    return cut == std::string::npos ? 0 : cut + 1;
}
}  // namespace

std::string ExtractFilePath(const std::string& path)
{
    return path.substr(0, NameStart(path));
}

std::string ExtractFileName(const std::string& path)
{
    return path.substr(NameStart(path));
}

std::string ExtractFileDir(const std::string& path)
{
    std::string folder = ExtractFilePath(path);
    const bool driveRoot = folder.size() == 3 && folder[1] == ':';
    if (!folder.empty() && folder.back() == '\\' && !driveRoot)
        folder.pop_back();
    return folder;
}
