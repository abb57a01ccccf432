/*
 * Carries out file operations through Win32, with paths widened first; a path that cannot be
 * widened fails before the system is asked. Many methods wrap a single call. The longer ones
 * create a folder with restricted rights, replace or append to a file with the data flushed to
 * disk, and edit the system's list of deletions due at the next start. Failure shows as false,
 * null or an empty result, and LastError translates the thread's last error code, so it has to be
 * asked before another system call changes that code.
 */
#include "platform/win32/WinFileSystem.h"

#include "platform/util/BufferedFileStream.h"
#include "platform/util/WideText.h"

#include <windows.h>
#include <sddl.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace sys::win32 {

using util::FromWide;
using util::ToWide;

// Makes one level only: the parent must exist, and a folder that is already there counts as a
// failure.
bool WinFileSystem::MakeDir(const std::string& path)
{
    const auto wide = ToWide(path);
    return wide && CreateDirectoryW(wide->c_str(), nullptr) != FALSE;
}

bool WinFileSystem::MakePrivateDir(const std::string& path)
{
    const auto wide = ToWide(path);
    if (!wide)
        return false;
    // Owned by the Administrators group, full control for the system and
    // administrators only, nothing inherited from the parent folder.
    for (const wchar_t* descriptor :
         {L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)", L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)"}) {
        SECURITY_ATTRIBUTES security{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
        if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(descriptor, SDDL_REVISION_1,
                                                                  &security.lpSecurityDescriptor, nullptr))
            continue;
        // The rights are given with the creation, so the folder does not exist for a moment with
        // those of its parent.
        const BOOL made = CreateDirectoryW(wide->c_str(), &security);
        // Read at once, because LocalFree may change it.
        const DWORD error = GetLastError();
        LocalFree(security.lpSecurityDescriptor);
        if (made)
            return true;
        // Any other error ends the attempt. That includes a folder which already exists: its
        // rights are not known, so it is not accepted as private.
        if (error != ERROR_INVALID_OWNER)  // the token may not name administrators as owner
            return false;
    }
    return false;
}

// Removes an empty folder only; its contents must be deleted first.
bool WinFileSystem::RemoveDir(const std::string& path)
{
    const auto wide = ToWide(path);
    return wide && RemoveDirectoryW(wide->c_str()) != FALSE;
}

uint32_t WinFileSystem::GetAttributes(const std::string& path)
{
    const auto wide = ToWide(path);
    // The same value stands for a missing file and for a path that cannot be widened.
    return wide ? GetFileAttributesW(wide->c_str()) : INVALID_FILE_ATTRIBUTES;
}

bool WinFileSystem::SetAttributes(const std::string& path, uint32_t attributes)
{
    const auto wide = ToWide(path);
    return wide && SetFileAttributesW(wide->c_str(), attributes) != FALSE;
}

// The system refuses a read-only file, so that attribute must be cleared with SetAttributes first.
bool WinFileSystem::Delete(const std::string& path)
{
    const auto wide = ToWide(path);
    return wide && DeleteFileW(wide->c_str()) != FALSE;
}

bool WinFileSystem::Move(const std::string& from, const std::string& to)
{
    const auto source = ToWide(from), target = ToWide(to);
    // Does not replace an existing target, unlike Copy.
    return source && target && MoveFileW(source->c_str(), target->c_str()) != FALSE;
}

bool WinFileSystem::Copy(const std::string& from, const std::string& to)
{
    const auto source = ToWide(from), target = ToWide(to);
    // FALSE lets the copy overwrite an existing target.
    return source && target && CopyFileW(source->c_str(), target->c_str(), FALSE) != FALSE;
}

namespace {

// Whether the system refuses to open the file for the access, sharing
// everything, because of how others use it. Opening changes nothing.
bool SharingRefuses(const std::wstring& path, DWORD access)
{
    constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE file = CreateFileW(path.c_str(), access, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // Other failures, such as a missing file or denied rights, do not count as use by others.
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_SHARING_VIOLATION;
    CloseHandle(file);
    return false;
}

}  // namespace

bool WinFileSystem::InUse(const std::string& path)
{
    // Deleting fails while another program has the file open without sharing
    // deletion, and while a program runs from it: the system keeps a running
    // program's image from being written or deleted, with no handle open.
    const auto wide = ToWide(path);
    // A running program's file may well open for DELETE and be refused only for writing, so one
    // probe alone would miss cases.
    return wide && (SharingRefuses(*wide, DELETE) || SharingRefuses(*wide, FILE_WRITE_DATA));
}

std::vector<FoundFile> WinFileSystem::List(const std::string& pattern)
{
    std::vector<FoundFile> found;
    const auto wide = ToWide(pattern);
    if (!wide)
        return found;
    WIN32_FIND_DATAW data{};
    HANDLE search = FindFirstFileW(wide->c_str(), &data);
    // No match and a failed search both give an empty list.
    if (search == INVALID_HANDLE_VALUE)
        return found;
    do {
        const std::string name = FromWide(data.cFileName);
        if (name == "." || name == "..")
            continue;
        // The size comes in two halves of 32 bits: high 1 and low 0 make 4294967296 bytes.
        found.push_back({name, data.dwFileAttributes,
                         (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow});
    } while (FindNextFileW(search, &data));
    FindClose(search);
    return found;
}

std::unique_ptr<std::istream> WinFileSystem::OpenRead(const std::string& path)
{
    const auto wide = ToWide(path);
    const DWORD attributes = wide ? GetFileAttributesW(wide->c_str()) : INVALID_FILE_ATTRIBUTES;
    // Folders are turned down here, so a stream that is returned belongs to a file.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return nullptr;
    // The path is built from the wide string, so names outside the ANSI code page open too.
    auto stream =
        std::make_unique<util::BufferedFileStream<std::ifstream>>(std::filesystem::path(*wide), std::ios::binary);
    if (!*stream)
        return nullptr;
    return stream;
}

std::unique_ptr<std::ostream> WinFileSystem::OpenWrite(const std::string& path)
{
    const auto wide = ToWide(path);
    if (!wide)
        return nullptr;
    // Windows refuses to write a read-only file; Wine run by root would not.
    const DWORD attributes = GetFileAttributesW(wide->c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        // Set by hand, since no system call has failed here; LastError then reports AccessDenied.
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    // Opening already empties an existing file, whatever is written later.
    auto stream = std::make_unique<util::BufferedFileStream<std::ofstream>>(std::filesystem::path(*wide),
                                                                            std::ios::binary | std::ios::trunc);
    if (!*stream)
        return nullptr;
    return stream;
}

// Writes the bytes to a second file and moves it over the first, so path keeps its old content
// until the new content is complete on disk.
bool WinFileSystem::ReplaceAtomically(const std::string& path, const std::string& bytes)
{
    const auto wide = ToWide(path);
    if (!wide)
        return false;
    const DWORD attributes = GetFileAttributesW(wide->c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    // Next to the target and so on the same volume, where the move is a rename rather than a copy.
    const std::wstring temporary = *wide + L".new";
    // Opened without sharing, and a file left there by an interrupted run is overwritten.
    HANDLE file =
        CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    // Flushed before the move, or the new name could reach the disk ahead of the data. A size
    // beyond 32 bits is cut by the cast and then fails the comparison with written.
    const bool complete = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                          written == bytes.size() && FlushFileBuffers(file);
    // Must be closed before the move, since the handle shares nothing.
    CloseHandle(file);
    if (!complete ||
        !MoveFileExW(temporary.c_str(), wide->c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        // Kept across the clean-up, because DeleteFileW may replace the code the caller asks for.
        const DWORD error = GetLastError();
        DeleteFileW(temporary.c_str());
        SetLastError(error);
        return false;
    }
    return true;
}

// Returns true only once the bytes are flushed to disk. After a failure part of them may already
// be at the end of the file.
bool WinFileSystem::AppendDurably(const std::string& path, const std::string& bytes)
{
    const auto wide = ToWide(path);
    if (!wide)
        return false;
    // Append access alone places each write at the end. A missing file is created, and others may
    // read but not write meanwhile.
    HANDLE file = CreateFileW(wide->c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool complete = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                          written == bytes.size() && FlushFileBuffers(file);
    // Saved so that CloseHandle cannot hide why the write failed.
    const DWORD error = GetLastError();
    CloseHandle(file);
    SetLastError(error);
    return complete;
}

bool WinFileSystem::DeleteAtRestart(const std::string& path)
{
    const auto wide = ToWide(path);
    // A null new name means deletion. The file stays in place until the restart, and the system
    // writes the request to the list that CancelDeleteAtRestart edits.
    return wide && MoveFileExW(wide->c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != FALSE;
}

bool WinFileSystem::CancelDeleteAtRestart(const std::vector<std::string>& paths)
{
    // MoveFileEx keeps its work for the next start in one REG_MULTI_SZ value:
    // pairs of "\??\" and a path, then the new name, empty for a deletion.
    const wchar_t* key = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
    const wchar_t* name = L"PendingFileRenameOperations";
    std::vector<std::wstring> wanted;
    for (const std::string& path : paths)
        if (const auto wide = ToWide(path))
            wanted.push_back(L"\\??\\" + *wide);
    HKEY session = nullptr;
    // Read access is enough to find that nothing needs cancelling. If something does, the write
    // below fails and the result is false.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &session) != ERROR_SUCCESS &&
        RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_QUERY_VALUE, &session) != ERROR_SUCCESS)
        return false;
    DWORD type = 0;
    DWORD size = 0;
    // The first call gets only the size in bytes. Should the value outgrow the buffer before the
    // second call, that one fails and nothing is changed.
    LONG result = RegQueryValueExW(session, name, nullptr, &type, nullptr, &size);
    std::wstring data(size / sizeof(wchar_t) + 2, L'\0');
    if (result == ERROR_SUCCESS)
        result = RegQueryValueExW(session, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size);
    if (result != ERROR_SUCCESS || type != REG_MULTI_SZ) {
        RegCloseKey(session);
        // Without the value no work is pending, which counts as success; any other error or
        // another type does not.
        return result == ERROR_FILE_NOT_FOUND;
    }
    data.resize(size / sizeof(wchar_t));
    std::vector<std::wstring> strings;
    // Split by hand, because the empty names of deletions would end the usual reading of such a
    // list. A deletion of a and a rename of b to c give a, "", b, c and one more "" from the
    // terminator.
    for (size_t start = 0; start < data.size();) {
        const size_t end = std::min(data.find(L'\0', start), data.size());
        strings.push_back(data.substr(start, end - start));
        start = end + 1;
    }
    const auto named = [&wanted](const std::wstring& from) {
        return std::any_of(wanted.begin(), wanted.end(), [&from](const std::wstring& path) {
            // TRUE ignores case, as file names do on Windows.
            return CompareStringOrdinal(from.c_str(), static_cast<int>(from.size()), path.c_str(),
                                        static_cast<int>(path.size()), TRUE) == CSTR_EQUAL;
        });
    };
    std::wstring kept;
    bool cancelled = false;
    // Goes in pairs and so drops the odd last string: with five strings, i takes 0 and 2.
    for (size_t i = 0; i + 1 < strings.size(); i += 2) {
        // Only deletions are cancelled; a pair with a new name is a rename and is kept even if its
        // path is wanted.
        if (strings[i + 1].empty() && named(strings[i])) {
            cancelled = true;
            continue;
        }
        kept += strings[i] + L'\0' + strings[i + 1] + L'\0';
    }
    if (cancelled) {
        // Puts back the terminator that the pairs left out. A length of 1 is this character alone,
        // so no work is left and the value is removed.
        kept += L'\0';
        result = kept.size() == 1
                     ? RegDeleteValueW(session, name)
                     : RegSetValueExW(session, name, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(kept.data()),
                                      static_cast<DWORD>(kept.size() * sizeof(wchar_t)));
    }
    RegCloseKey(session);
    // When nothing matched, the value was not written and the call still succeeds.
    return !cancelled || result == ERROR_SUCCESS;
}

FileError WinFileSystem::LastError()
{
    // The system keeps the reason per thread, as this port promises.
    switch (GetLastError()) {
    case ERROR_SUCCESS:
        return FileError::None;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return FileError::NotFound;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
        return FileError::InUse;
    // Deleting a running program also ends in ERROR_ACCESS_DENIED, so this result does not rule
    // out use by others; InUse tests for that.
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
        return FileError::AccessDenied;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return FileError::DiskFull;
    default:
        return FileError::Other;
    }
}

}  // namespace sys::win32
