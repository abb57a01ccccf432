#pragma once

#include "platform/posix/DriveMap.h"
#include "platform/sys/FileSystem.h"

namespace sys::posix {

// Windows file semantics on a host folder. The read-only attribute is the
// file's write permission; hidden, system and archive are kept in an extended
// attribute. Deleting or writing a read-only file fails, as on Windows, even
// for root.
class PosixFileSystem : public FileSystem {
public:
    explicit PosixFileSystem(const DriveMap& drives) : drives_(drives) {}

    bool MakeDir(const std::string& path) override;
    bool RemoveDir(const std::string& path) override;
    bool MakePrivateDir(const std::string& path) override;  // owner only
    uint32_t GetAttributes(const std::string& path) override;
    bool SetAttributes(const std::string& path, uint32_t attributes) override;
    bool Delete(const std::string& path) override;
    bool Move(const std::string& from, const std::string& to) override;
    bool Copy(const std::string& from, const std::string& to) override;
    bool InUse(const std::string& path) override;  // a running process's program
    std::vector<FoundFile> List(const std::string& pattern) override;
    std::unique_ptr<std::istream> OpenRead(const std::string& path) override;
    std::unique_ptr<std::ostream> OpenWrite(const std::string& path) override;
    bool ReplaceAtomically(const std::string& path, const std::string& bytes) override;

private:
    const DriveMap& drives_;
};

}  // namespace sys::posix
