#include "platform/win32/WinSystem.h"

#include "platform/util/WideText.h"

#include <windows.h>
#include <shlobj.h>

namespace sys::win32 {

using util::FromWide;
using util::ToWide;

namespace {

// The text of a function that fills a buffer of the size given and returns
// its length, or the size it needs when the buffer is too small; the buffer
// grows until the text fits. Nothing when the function fails.
template <class Fill>
std::optional<std::string> GrowingText(Fill fill)
{
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const auto length = static_cast<size_t>(fill(buffer.data(), static_cast<DWORD>(buffer.size())));
        if (length == 0)
            return std::nullopt;
        if (length < buffer.size())
            return FromWide(std::wstring_view(buffer.data(), length));
        buffer.resize(length + 1);
    }
}

}  // namespace

std::string WinSystem::TempPath()
{
    return GrowingText([](wchar_t* buffer, DWORD size) { return GetTempPathW(size, buffer); }).value_or("");
}

std::optional<std::string> WinSystem::WindowsDirectory()
{
    return GrowingText([](wchar_t* buffer, DWORD size) { return GetWindowsDirectoryW(buffer, size); });
}

std::optional<std::string> WinSystem::SystemDirectory()
{
    return GrowingText([](wchar_t* buffer, DWORD size) { return GetSystemDirectoryW(buffer, size); });
}

namespace {

// The path of an item list: by SHGetPathFromIDListEx where the shell has it
// (into a buffer as long as a path can be), else into MAX_PATH characters.
std::optional<std::string> PathOfItems(LPCITEMIDLIST items)
{
    using PathFromItemsEx = BOOL(WINAPI*)(LPCITEMIDLIST, PWSTR, DWORD, int);
    static const auto pathFromItemsEx = reinterpret_cast<PathFromItemsEx>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"shell32.dll"), "SHGetPathFromIDListEx")));
    std::wstring buffer(pathFromItemsEx != nullptr ? 32768 : MAX_PATH, L'\0');
    const BOOL found = pathFromItemsEx != nullptr
                           ? pathFromItemsEx(items, buffer.data(), static_cast<DWORD>(buffer.size()), 0)
                           : SHGetPathFromIDListW(items, buffer.data());
    if (!found)
        return std::nullopt;
    return FromWide(buffer.c_str());
}

}  // namespace

std::optional<std::string> WinSystem::SpecialFolder(int csidl)
{
    // The shell's allocator frees the item list in every case.
    IMalloc* allocator = nullptr;
    if (FAILED(SHGetMalloc(&allocator)))
        return std::nullopt;
    std::optional<std::string> result;
    LPITEMIDLIST items = nullptr;
    if (SUCCEEDED(SHGetSpecialFolderLocation(nullptr, csidl, &items))) {
        result = PathOfItems(items);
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
    const auto wide = ToWide(path);
    return wide && SetCurrentDirectoryW(wide->c_str()) != FALSE;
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
    HANDLE mutex = CreateMutexW(nullptr, FALSE, L"Global\\OrlistoSetup");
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
    const auto wide = ToWide(path);
    if (!wide || !IsFullPath(path))
        return nullptr;
    HMODULE module = LoadLibraryW(wide->c_str());
    if (module == nullptr)
        return nullptr;
    return std::make_unique<WinLibrary>(module);
}

std::vector<std::string> ProcessArguments()
{
    // GetModuleFileNameW gives the size it was given, not the size it needs,
    // when the path does not fit: the buffer grows until it does.
    std::vector<std::string> arguments;
    std::wstring path(MAX_PATH, L'\0');
    DWORD length = 0;
    while ((length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()))) >= path.size())
        path.resize(path.size() * 2);
    arguments.push_back(FromWide(std::wstring_view(path.data(), length)));
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 1; wide != nullptr && i < count; ++i)
        arguments.push_back(FromWide(wide[i]));
    LocalFree(wide);
    return arguments;
}

}  // namespace sys::win32
