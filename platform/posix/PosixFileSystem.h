#pragma once

#include "platform/posix/DriveMap.h"
#include "platform/sys/FileSystem.h"

#include <functional>

namespace sys::posix {

// Windows file semantics on a host folder. The read-only attribute is the
// file's write permission; hidden, system and archive are kept in an extended
// attribute. Deleting or writing a read-only file fails, as on Windows, even
// for root. A file is in use, as on Windows, while a process runs from it or
// another open of it holds an exclusive lock (flock), which is how the
// stand-in's programs open a file without sharing it.
class PosixFileSystem : public FileSystem {
public:
    // Notes a file to delete when the system restarts; the stand-in's
    // machine never restarts, but it keeps the list where Windows does.
    using RestartDeletes = std::function<bool(const std::string& path)>;
    using RestartDeletesCancel = std::function<bool(const std::vector<std::string>& paths)>;

    explicit PosixFileSystem(const DriveMap& drives) : drives_(drives) {}
    void KeepRestartDeletes(RestartDeletes restartDeletes, RestartDeletesCancel cancel)
    {
        restartDeletes_ = std::move(restartDeletes);
        restartDeletesCancel_ = std::move(cancel);
    }

    bool MakeDir(const std::string& path) override;
    bool RemoveDir(const std::string& path) override;
    bool MakePrivateDir(const std::string& path) override;  // owner only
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

private:
    const DriveMap& drives_;
    RestartDeletes restartDeletes_;
    RestartDeletesCancel restartDeletesCancel_;
};

}  // namespace sys::posix
