#pragma once

#include "platform/sys/FileSystem.h"

#include <stdexcept>
#include <string>

// The class library's exception family.
class Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The folder part of a path, with its trailing backslash ("" when none).
std::string ExtractFilePath(const std::string& path);
// The name part of a path, after the last backslash, slash or drive colon.
std::string ExtractFileName(const std::string& path);
// The folder part without its trailing backslash, except for a drive root
// such as "C:\".
std::string ExtractFileDir(const std::string& path);

// "The file PATH cannot be written." and the like, with the reason the file
// system gave this thread for its last failure where it is one the user can
// act on: another program uses the file, access is denied, the disk is full.
// One wording wherever a file fails, whoever writes it.
// kind: "file", "temporary file"; verb: "written", "created", "replaced".
std::string FileCannotBe(sys::FileSystem& files, const std::string& kind, const std::string& path,
                         const std::string& verb);
