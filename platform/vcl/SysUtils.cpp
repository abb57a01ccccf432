/*
 * Cuts paths into folder and name at one shared split point, and words the message for a failed
 * file operation.
 */
#include "platform/vcl/SysUtils.h"

namespace {
// The index behind the last separator, or 0 without one: "C:\a\b.txt" gives 5. A path ending in a
// separator has an empty name.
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

std::string FileCannotBe(sys::FileSystem& files, const std::string& kind, const std::string& path,
                         const std::string& verb)
{
    // Taken before the InUse query below, and to be called right after the failure, since it
    // reports the last one.
    const sys::FileError error = files.LastError();
    std::string why;
    // Windows refuses a running program's file as if access were denied.
    if (error == sys::FileError::InUse || (error == sys::FileError::AccessDenied && files.InUse(path)))
        why = ": it is in use by another program";
    else if (error == sys::FileError::AccessDenied)
        why = ": access is denied";
    else if (error == sys::FileError::DiskFull)
        why = ": the disk is full";
    return "The " + kind + " " + path + " cannot be " + verb + why + ".";
}
