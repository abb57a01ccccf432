#pragma once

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
