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
//
// Its text is UTF-8 here and in one of the two forms the private-profile
// functions of Windows read on disk: Windows-1252 bytes (the ANSI form, which
// earlier versions of the program wrote, and which a file keeps while every
// letter it holds has a byte there), or UTF-16 little endian after the byte
// order mark FF FE (the Unicode form, which a file takes on for good once it
// holds a letter Windows-1252 lacks). UTF-8 is no form of theirs: a Windows
// program reading such a file would take it for ANSI and misread its names.
class TIniFile {
public:
    TIniFile(sys::FileSystem& files, std::string fileName) : files_(files), fileName_(std::move(fileName)) {}

    // At most 2047 UTF-16 units of the value; defaultValue when there is none.
    std::string ReadString(const std::string& section, const std::string& key, const std::string& defaultValue);
    // Raises EIniFileException "Unable to write to <file>" when it cannot.
    void WriteString(const std::string& section, const std::string& key, const std::string& value);

private:
    struct Text {
        std::string utf8;
        bool unicode = false;  // the file is in UTF-16
    };
    Text ReadText();

    sys::FileSystem& files_;
    std::string fileName_;
};
