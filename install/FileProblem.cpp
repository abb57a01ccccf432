#include "install/FileProblem.h"

std::string FileCannotBe(sys::FileSystem& files, const std::string& kind, const std::string& path,
                         const std::string& verb)
{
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

bool FileProblem(std::string* fileProblem, const std::string& text)
{
    if (fileProblem != nullptr)
        *fileProblem = text;
    return false;
}
