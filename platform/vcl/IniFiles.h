#pragma once

#include "platform/sys/FileSystem.h"
#include "platform/vcl/SysUtils.h"

#include <string>

class EIniFileException : public Exception {
public:
    using Exception::Exception;
};

// An INI file with the Windows private-profile semantics: a write keeps
// every other section, key and line and replaces a value in place. A file is
// always rewritten whole and atomically, never left half-written.
class TIniFile {
public:
    TIniFile(sys::FileSystem& files, std::string fileName) : files_(files), fileName_(std::move(fileName)) {}

    // At most 2047 characters of the value; defaultValue when there is none.
    std::string ReadString(const std::string& section, const std::string& key, const std::string& defaultValue);
    // Raises EIniFileException "Unable to write to <file>" when it cannot.
    void WriteString(const std::string& section, const std::string& key, const std::string& value);

private:
    std::string ReadText();

    sys::FileSystem& files_;
    std::string fileName_;
};
