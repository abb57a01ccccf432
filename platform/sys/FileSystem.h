#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sys {

// File attribute bits as Windows reports them.
enum : uint32_t {
    kAttrReadOnly = 0x01,
    kAttrHidden = 0x02,
    kAttrSystem = 0x04,
    kAttrVolume = 0x08,
    kAttrDirectory = 0x10,
    kAttrArchive = 0x20,
    kAttrNormal = 0x80,
    kInvalidAttributes = 0xFFFFFFFF,
};

// Why a call of the port failed, as far as the system tells.
enum class FileError {
    None,
    NotFound,      // the file or a folder on its path is not there
    InUse,         // another program has it open, or runs from it
    AccessDenied,  // read-only, or the user may not
    DiskFull,
    Other,
};

struct FoundFile {
    std::string name;  // plain name, no folder
    uint32_t attributes = 0;
    uint64_t size = 0;
};

// The file system as the program sees it: every path is a Windows path
// (drive letter, backslashes) in UTF-8, carried whole whatever its letters.
// Results follow the Win32 calls the program names: true for success, no
// exceptions. Callable from any thread.
class FileSystem {
public:
    virtual ~FileSystem() = default;

    virtual bool MakeDir(const std::string& path) = 0;            // CreateDirectoryW, last level only
    virtual bool RemoveDir(const std::string& path) = 0;          // RemoveDirectoryW, empty folders only
    // A new folder that only administrators and the system can change (and
    // its contents, which inherit that); fails when the path exists.
    virtual bool MakePrivateDir(const std::string& path) = 0;
    virtual uint32_t GetAttributes(const std::string& path) = 0;  // GetFileAttributesW
    virtual bool SetAttributes(const std::string& path, uint32_t attributes) = 0;
    virtual bool Delete(const std::string& path) = 0;             // DeleteFileW: fails on read-only files
    virtual bool Move(const std::string& from, const std::string& to) = 0;  // MoveFileW: no replace
    virtual bool Copy(const std::string& from, const std::string& to) = 0;  // replaces, keeps the date
    // Whether a running program holds the file so that it cannot be deleted
    // now (a program started from it); false for a file that is not there.
    virtual bool InUse(const std::string& path) = 0;
    // Has the system delete a file, or remove an empty folder, when it next
    // starts (MoveFileEx with MOVEFILE_DELAY_UNTIL_REBOOT), in the order asked;
    // false when that cannot be arranged.
    virtual bool DeleteAtRestart(const std::string& path) = 0;
    // Takes paths out of the deletions the system is to do when it next
    // starts (arranged by DeleteAtRestart, of this program or an earlier
    // one); true when none of them is queued afterwards.
    virtual bool CancelDeleteAtRestart(const std::vector<std::string>& paths) = 0;
    // Why the calling thread's last failed call failed: a call of this port,
    // or a write to a stream it opened.
    virtual FileError LastError() = 0;
    // Entries of one folder whose names match the pattern's last part (* and ?).
    virtual std::vector<FoundFile> List(const std::string& pattern) = 0;

    // Streams for reading, and for writing a file that is created or emptied.
    // Null when the file cannot be opened.
    virtual std::unique_ptr<std::istream> OpenRead(const std::string& path) = 0;
    virtual std::unique_ptr<std::ostream> OpenWrite(const std::string& path) = 0;
    // Replaces (or creates) a file with the given bytes so that a crash never
    // leaves it half-written: a new file is written, then renamed over it.
    virtual bool ReplaceAtomically(const std::string& path, const std::string& bytes) = 0;
    // Adds bytes at the end of a file (created when missing) and returns once
    // they are on the disk, not only in the system's cache.
    virtual bool AppendDurably(const std::string& path, const std::string& bytes) = 0;

    bool Exists(const std::string& path) { return GetAttributes(path) != kInvalidAttributes; }
    bool FileExists(const std::string& path)
    {
        const uint32_t a = GetAttributes(path);
        return a != kInvalidAttributes && (a & kAttrDirectory) == 0;
    }
    bool DirectoryExists(const std::string& path)
    {
        const uint32_t a = GetAttributes(path);
        return a != kInvalidAttributes && (a & kAttrDirectory) != 0;
    }
};

}  // namespace sys
