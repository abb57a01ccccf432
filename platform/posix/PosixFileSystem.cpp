/*
 * Carries out Windows file operations on the host path that DriveMap gives for a Windows path.
 * Where Linux would allow what Windows refuses, methods such as Delete check first and record a
 * refusal; otherwise the failed system call's errno is the reason. LastError reads the refusal
 * first and errno second, so it has meaning only right after a failed call, on the same thread.
 * Attributes are put together from the mode bits and an extended attribute, and whether a file is
 * in use is found through flock and /proc.
 */
#include "platform/posix/PosixFileSystem.h"

#include "platform/util/BufferedFileStream.h"
#include "platform/util/ReplaceByRename.h"
#include "platform/util/Wildcard.h"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace sys::posix {

namespace fs = std::filesystem;

namespace {

constexpr char kAttributeName[] = "user.orlisto.attributes";

// The reason for the calling thread's last refusal of the stand-in's own;
// None leaves the reason to errno, as the failed system call set it.
thread_local FileError refusal = FileError::None;

// Starts a call of the port: no reason yet.
void Begin()
{
    // A refusal left by an earlier call would hide this call's errno, as LastError looks at it
    // first.
    refusal = FileError::None;
    errno = 0;
}

// Always returns false, so that a check can record its reason and fail in one return statement;
// OpenWrite, which returns a pointer, uses it for the record alone.
bool Refuse(FileError why)
{
    refusal = why;
    return false;
}
// Only the bits that the host's mode cannot express are stored; directory and read-only are worked
// out afresh from stat, so they cannot drift from the file.
constexpr uint32_t kStoredBits = kAttrHidden | kAttrSystem | kAttrArchive;

uint32_t StoredBits(const fs::path& host)
{
    char text[16] = {};
    const ssize_t n = getxattr(host.c_str(), kAttributeName, text, sizeof text - 1);
    // A missing attribute, a file system without them and a value over 15 bytes all count as no
    // bits.
    if (n <= 0)
        return 0;
    return static_cast<uint32_t>(std::strtoul(text, nullptr, 10)) & kStoredBits;
}

uint32_t AttributesOf(const fs::path& host)
{
    struct stat st {};
    if (stat(host.c_str(), &st) != 0)
        return kInvalidAttributes;
    uint32_t attributes = StoredBits(host);
    if (S_ISDIR(st.st_mode))
        attributes |= kAttrDirectory;
    // Read-only means that nobody may write: 0444 is, 0464 is not. The mode is looked at rather
    // than tried out, so the answer is the same for root.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        attributes |= kAttrReadOnly;
    return attributes == 0 ? kAttrNormal : attributes;
}

bool IsReadOnly(const fs::path& host)
{
    const uint32_t a = AttributesOf(host);
    return a != kInvalidAttributes && (a & kAttrReadOnly) != 0;
}

// Whether some running process's link in /proc ("cwd" for its current
// folder, "exe" for its program) leads to the file or folder.
bool AProcessLinksTo(const char* link, const fs::path& host)
{
    // Device and inode are compared rather than path text, so a program started through a symbolic
    // link or another hard link is recognised too.
    struct stat target {};
    if (stat(host.c_str(), &target) != 0)
        return false;
    std::error_code ec;
    for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
        struct stat linked {};
        // Entries that are no process, processes that have just ended and links this process may
        // not follow fail the stat and are passed over.
        if (stat((it->path() / link).c_str(), &linked) == 0 && linked.st_dev == target.st_dev &&
            linked.st_ino == target.st_ino)
            return true;
    }
    return false;
}

// Whether another open of the file holds an exclusive lock on it (flock): the
// stand-in's programs take one where a Windows program opens a file without
// sharing it, and the file is then in use as on Windows.
bool LockedByAnother(const fs::path& host)
{
    // O_NONBLOCK keeps the open from waiting for a writer if the path is a pipe. A file that
    // cannot be opened counts as not locked.
    const int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    // The shared lock is refused with EWOULDBLOCK only against another open's exclusive one, even
    // one made by this same process. LOCK_NB answers at once, and closing the descriptor gives the
    // probe's lock back.
    const bool locked = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);
    return locked;
}

// Whether Windows would refuse to delete or write the file because a program
// uses it: one runs from it, or one opened it without sharing.
bool HeldByAProgram(const fs::path& host)
{
    std::error_code ec;
    return fs::is_regular_file(host, ec) && (LockedByAnother(host) || AProcessLinksTo("exe", host));
}

}  // namespace

bool PosixFileSystem::MakeDir(const std::string& path)
{
    Begin();
    const auto host = drives_.ToHost(path);
    return host && mkdir(host->c_str(), 0777) == 0;
}

bool PosixFileSystem::MakePrivateDir(const std::string& path)
{
    const auto host = drives_.ToHost(path);
    // The mode goes to mkdir itself, so there is no moment when others could enter, and an
    // existing folder is a failure rather than being reused.
    return host && mkdir(host->c_str(), 0700) == 0;
}

bool PosixFileSystem::RemoveDir(const std::string& path)
{
    Begin();
    // Windows removes no folder that a running process stands in.
    const auto host = drives_.ToHost(path);
    return host && !IsReadOnly(*host) && !AProcessLinksTo("cwd", *host) && rmdir(host->c_str()) == 0;
}

uint32_t PosixFileSystem::GetAttributes(const std::string& path)
{
    const auto host = drives_.ToHost(path);
    return host ? AttributesOf(*host) : kInvalidAttributes;
}

bool PosixFileSystem::SetAttributes(const std::string& path, uint32_t attributes)
{
    Begin();
    const auto host = drives_.ToHost(path);
    struct stat st {};
    if (!host || stat(host->c_str(), &st) != 0)
        return false;
    const mode_t write = S_IWUSR | S_IWGRP | S_IWOTH;
    // Setting read-only takes write permission from everyone, clearing it returns it to the owner
    // alone: 0664 becomes 0444, and then 0644.
    const mode_t mode = (attributes & kAttrReadOnly) != 0 ? (st.st_mode & ~write) : (st.st_mode | S_IWUSR);
    if (chmod(host->c_str(), mode & 07777) != 0)
        return false;
    const uint32_t stored = attributes & kStoredBits;
    if (stored == 0) {
        removexattr(host->c_str(), kAttributeName);
        return true;
    }
    const std::string text = std::to_string(stored);
    return setxattr(host->c_str(), kAttributeName, text.data(), text.size(), 0) == 0;
}

bool PosixFileSystem::Delete(const std::string& path)
{
    Begin();
    const auto host = drives_.ToHost(path);
    if (!host)
        return Refuse(FileError::NotFound);
    const uint32_t a = AttributesOf(*host);
    if (a == kInvalidAttributes)
        return Refuse(FileError::NotFound);
    // unlink asks for write permission on the folder, not on the file, so Linux would delete a
    // read-only file unless it is refused here.
    if ((a & (kAttrDirectory | kAttrReadOnly)) != 0)
        return Refuse(FileError::AccessDenied);
    if (HeldByAProgram(*host))
        return Refuse(FileError::InUse);
    return unlink(host->c_str()) == 0;
}

bool PosixFileSystem::Move(const std::string& from, const std::string& to)
{
    Begin();
    const auto source = drives_.ToHost(from);
    const auto target = drives_.ToHost(to);
    if (!source || !target || AttributesOf(*source) == kInvalidAttributes)
        return Refuse(FileError::NotFound);
    std::error_code ec;
    // MoveFileA never replaces; only a change of case of the same name passes.
    if (fs::exists(*target, ec) && !fs::equivalent(*source, *target, ec))
        return Refuse(FileError::AccessDenied);
    // A file opened without sharing cannot be renamed; a running program's can.
    if (LockedByAnother(*source))
        return Refuse(FileError::InUse);
    return rename(source->c_str(), target->c_str()) == 0;
}

bool PosixFileSystem::Copy(const std::string& from, const std::string& to)
{
    Begin();
    const auto source = drives_.ToHost(from);
    const auto target = drives_.ToHost(to);
    std::error_code ec;
    if (!source || !target || !fs::is_regular_file(*source, ec))
        return Refuse(FileError::NotFound);
    // A copy onto the same file would empty it; refuse, as Windows does.
    if (fs::exists(*target, ec) && (fs::equivalent(*source, *target, ec) || IsReadOnly(*target)))
        return Refuse(FileError::AccessDenied);
    if (HeldByAProgram(*target))
        return Refuse(FileError::InUse);
    // A failed copy leaves the old file.
    return util::ReplaceByRename(*target, [&](const fs::path& partial) {
        if (!fs::copy_file(*source, partial, fs::copy_options::overwrite_existing, ec))
            return false;
        // The time and stored bits are put on the partial file, so they are in place when it takes
        // the target's name; failing to set them does not fail the copy.
        fs::last_write_time(partial, fs::last_write_time(*source, ec), ec);
        const uint32_t stored = StoredBits(*source);
        if (stored != 0) {
            const std::string text = std::to_string(stored);
            setxattr(partial.c_str(), kAttributeName, text.data(), text.size(), 0);
        }
        return true;
    });
}

bool PosixFileSystem::InUse(const std::string& path)
{
    // Linux lets a running program's file be deleted; Windows does not, and
    // the stand-in answers as Windows would.
    const auto host = drives_.ToHost(path);
    return host && HeldByAProgram(*host);
}

bool PosixFileSystem::DeleteAtRestart(const std::string& path)
{
    Begin();
    return restartDeletes_ != nullptr ? restartDeletes_(path) : Refuse(FileError::Other);
}

bool PosixFileSystem::CancelDeleteAtRestart(const std::vector<std::string>& paths)
{
    Begin();
    return restartDeletesCancel_ != nullptr ? restartDeletesCancel_(paths) : Refuse(FileError::Other);
}

FileError PosixFileSystem::LastError()
{
    // The checks behind a refusal leave values of their own in errno, so the refusal must win.
    if (refusal != FileError::None)
        return refusal;
    switch (errno) {
    case 0:
        return FileError::None;
    case ENOENT:
    case ENOTDIR:
        return FileError::NotFound;
    case EACCES:
    case EPERM:
    case EROFS:
        return FileError::AccessDenied;
    case ENOSPC:
    case EDQUOT:
        return FileError::DiskFull;
    case ETXTBSY:
    case EBUSY:
        return FileError::InUse;
    default:
        return FileError::Other;
    }
}

std::vector<FoundFile> PosixFileSystem::List(const std::string& pattern)
{
    std::vector<FoundFile> found;
    const size_t cut = pattern.find_last_of("\\/");
    const std::string folder = cut == std::string::npos ? std::string(".") : pattern.substr(0, cut + 1);
    const std::string mask = cut == std::string::npos ? pattern : pattern.substr(cut + 1);
    const auto host = drives_.ToHost(folder);
    if (!host)
        return found;
    std::error_code ec;
    for (fs::directory_iterator it(*host, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!util::MatchesWildcard(name, mask))
            continue;
        FoundFile entry;
        entry.name = name;
        entry.attributes = AttributesOf(it->path());
        std::error_code sizeError;
        entry.size = it->is_regular_file(sizeError) ? it->file_size(sizeError) : 0;
        found.push_back(std::move(entry));
    }
    return found;
}

std::unique_ptr<std::istream> PosixFileSystem::OpenRead(const std::string& path)
{
    Begin();
    const auto host = drives_.ToHost(path);
    std::error_code ec;
    // Linux lets a folder be opened for reading, so the stream alone would not turn one away.
    if (!host || !fs::is_regular_file(*host, ec))
        return nullptr;
    auto stream = std::make_unique<util::BufferedFileStream<std::ifstream>>(*host, std::ios::binary);
    if (!*stream)
        return nullptr;
    return stream;
}

std::unique_ptr<std::ostream> PosixFileSystem::OpenWrite(const std::string& path)
{
    Begin();
    const auto host = drives_.ToHost(path);
    std::error_code ec;
    // The refusals are settled before the stream exists, since opening with trunc empties the file
    // at once.
    const FileError refused = !host                                              ? FileError::NotFound
                              : fs::is_directory(*host, ec) || IsReadOnly(*host) ? FileError::AccessDenied
                              : HeldByAProgram(*host)                            ? FileError::InUse
                                                                                 : FileError::None;
    if (refused != FileError::None) {
        Refuse(refused);
        return nullptr;
    }
    auto stream = std::make_unique<util::BufferedFileStream<std::ofstream>>(*host, std::ios::binary | std::ios::trunc);
    if (!*stream)
        return nullptr;
    return stream;
}

bool PosixFileSystem::ReplaceAtomically(const std::string& path, const std::string& bytes)
{
    Begin();
    const auto host = drives_.ToHost(path);
    std::error_code ec;
    if (!host)
        return Refuse(FileError::NotFound);
    if (fs::is_directory(*host, ec) || IsReadOnly(*host))
        return Refuse(FileError::AccessDenied);
    return util::ReplaceByRename(*host, [&bytes](const fs::path& partial) {
        FILE* file = std::fopen(partial.c_str(), "wb");
        if (file == nullptr)
            return false;
        // fflush hands stdio's buffer to the kernel and fsync sends the kernel's to the disk, in
        // that order, so that after a crash the new name does not stand for unwritten data.
        const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() &&
                             std::fflush(file) == 0 && fsync(fileno(file)) == 0;
        // fclose stands first so that it runs even after a failed write.
        return std::fclose(file) == 0 && written;
    });
}

bool PosixFileSystem::AppendDurably(const std::string& path, const std::string& bytes)
{
    Begin();
    const auto host = drives_.ToHost(path);
    if (!host)
        return Refuse(FileError::NotFound);
    const int fd = open(host->c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < bytes.size()) {
        // write may take only part of the bytes, so the loop goes on from there. What was written
        // before a failure stays in the file.
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    const bool complete = done == bytes.size() && fsync(fd) == 0;
    // close may change errno, which LastError still needs from a failed write or fsync.
    const int error = errno;
    close(fd);
    errno = error;
    return complete;
}

}  // namespace sys::posix
