#include "platform/win32/WinSystem.h"

#include <windows.h>
#include <shlobj.h>

namespace sys::win32 {

std::string WinSystem::TempPath()
{
    char buffer[MAX_PATH];
    const DWORD length = GetTempPathA(MAX_PATH, buffer);
    return length > 0 && length < MAX_PATH ? std::string(buffer, length) : std::string();
}

namespace {

// A system folder from a function that fills a buffer and returns its length.
std::optional<std::string> FolderFrom(UINT(WINAPI* get)(LPSTR, UINT))
{
    char buffer[MAX_PATH];
    const UINT length = get(buffer, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return std::nullopt;
    return std::string(buffer, length);
}

}  // namespace

std::optional<std::string> WinSystem::WindowsDirectory()
{
    return FolderFrom(GetWindowsDirectoryA);
}

std::optional<std::string> WinSystem::SystemDirectory()
{
    return FolderFrom(GetSystemDirectoryA);
}

std::optional<std::string> WinSystem::SpecialFolder(int csidl)
{
    // The shell's allocator frees the item list in every case.
    IMalloc* allocator = nullptr;
    if (FAILED(SHGetMalloc(&allocator)))
        return std::nullopt;
    std::optional<std::string> result;
    LPITEMIDLIST items = nullptr;
    if (SUCCEEDED(SHGetSpecialFolderLocation(nullptr, csidl, &items))) {
        char buffer[MAX_PATH];
        if (SHGetPathFromIDListA(items, buffer))
            result = buffer;
        allocator->Free(items);
    }
    allocator->Release();
    return result;
}

bool WinSystem::RunsElevated()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    const bool elevated = GetTokenInformation(token, TokenElevation, &elevation, sizeof(elevation), &size) &&
                          elevation.TokenIsElevated != 0;
    CloseHandle(token);
    return elevated;
}

bool WinSystem::SetCurrentFolder(const std::string& path)
{
    return SetCurrentDirectoryA(path.c_str()) != FALSE;
}

namespace {

class MutexLock : public SetupLock {
public:
    explicit MutexLock(HANDLE mutex) : mutex_(mutex) {}
    ~MutexLock() override
    {
        if (mutex_ != nullptr)
            CloseHandle(mutex_);
    }

private:
    HANDLE mutex_;
};

}  // namespace

std::unique_ptr<SetupLock> WinSystem::LockSetup()
{
    // The object lives while a handle to it is open; the system closes a
    // process's handles when it ends. "Global\": one for every session of
    // the machine. A mutex made by an administrator's setup cannot even be
    // opened by a program without those rights: held all the same.
    HANDLE mutex = CreateMutexA(nullptr, FALSE, "Global\\OrlistoSetup");
    const DWORD error = GetLastError();
    if (mutex != nullptr && error == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return nullptr;
    }
    if (mutex == nullptr && error == ERROR_ACCESS_DENIED)
        return nullptr;
    return std::make_unique<MutexLock>(mutex);
}

namespace {

class WinLibrary : public Library {
public:
    explicit WinLibrary(HMODULE module) : module_(module) {}
    ~WinLibrary() override { FreeLibrary(module_); }
    void* Entry(const char* name) override { return reinterpret_cast<void*>(GetProcAddress(module_, name)); }

private:
    HMODULE module_;
};

bool IsFullPath(const std::string& path)
{
    const bool drive = path.size() > 2 && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
    const bool share = path.size() > 2 && path[0] == '\\' && path[1] == '\\';
    return drive || share;
}

}  // namespace

std::unique_ptr<Library> WinLibraries::Load(const std::string& path)
{
    // A bare name would be searched for; the program only loads by full path.
    if (!IsFullPath(path))
        return nullptr;
    HMODULE module = LoadLibraryA(path.c_str());
    if (module == nullptr)
        return nullptr;
    return std::make_unique<WinLibrary>(module);
}

std::vector<std::string> ProcessArguments()
{
    std::vector<std::string> arguments;
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    arguments.emplace_back(length > 0 && length < MAX_PATH ? std::string(path, length) : std::string());
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 1; wide != nullptr && i < count; ++i) {
        const int size = WideCharToMultiByte(CP_ACP, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        std::string argument(size > 0 ? static_cast<size_t>(size) : 1, '\0');
        WideCharToMultiByte(CP_ACP, 0, wide[i], -1, argument.data(), size, nullptr, nullptr);
        argument.resize(argument.size() - 1);
        arguments.push_back(argument);
    }
    LocalFree(wide);
    return arguments;
}

}  // namespace sys::win32
