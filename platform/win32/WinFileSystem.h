#pragma once

#include "platform/sys/FileSystem.h"

namespace sys::win32 {

// The file system through the Unicode (W) Win32 calls: paths are the
// program's UTF-8, in UTF-16 for the system; a path that is no UTF-8 names
// nothing and every call on it fails.
class WinFileSystem : public FileSystem {
public:
    bool MakeDir(const std::string& path) override;
    bool RemoveDir(const std::string& path) override;
    bool MakePrivateDir(const std::string& path) override;
    uint32_t GetAttributes(const std::string& path) override;
    bool SetAttributes(const std::string& path, uint32_t attributes) override;
    bool Delete(const std::string& path) override;
    bool Move(const std::string& from, const std::string& to) override;
    bool Copy(const std::string& from, const std::string& to) override;
    bool InUse(const std::string& path) override;
    bool DeleteAtRestart(const std::string& path) override;
    bool CancelDeleteAtRestart(const std::vector<std::string>& paths) override;
    FileError LastError() override;
    std::vector<FoundFile> List(const std::string& pattern) override;
    std::unique_ptr<std::istream> OpenRead(const std::string& path) override;
    std::unique_ptr<std::ostream> OpenWrite(const std::string& path) override;
    bool ReplaceAtomically(const std::string& path, const std::string& bytes) override;
    bool AppendDurably(const std::string& path, const std::string& bytes) override;
};

}  // namespace sys::win32
