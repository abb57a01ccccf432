#include "platform/win32/WinShell.h"

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

namespace sys::win32 {

namespace {

const CLSID kShellLinkClass = {0x00021401, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID kShellLinkA = {0x000214EE, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID kPersistFile = {0x0000010B, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

class WinShellLink : public ShellLink {
public:
    explicit WinShellLink(IShellLinkA* link) : link_(link) {}
    ~WinShellLink() override { link_->Release(); }

    void SetPath(const std::string& path) override { link_->SetPath(path.c_str()); }
    void SetDescription(const std::string& description) override { link_->SetDescription(description.c_str()); }
    void SetArguments(const std::string& arguments) override { link_->SetArguments(arguments.c_str()); }
    void SetIconLocation(const std::string& path, int index) override { link_->SetIconLocation(path.c_str(), index); }
    void SetWorkingDirectory(const std::string& folder) override { link_->SetWorkingDirectory(folder.c_str()); }
    bool Save(const std::u16string& linkFile) override
    {
        IPersistFile* file = nullptr;
        if (FAILED(link_->QueryInterface(kPersistFile, reinterpret_cast<void**>(&file))))
            return false;
        const std::wstring path(linkFile.begin(), linkFile.end());
        const HRESULT saved = file->Save(path.c_str(), FALSE);
        file->SaveCompleted(path.c_str());
        file->Release();
        return SUCCEEDED(saved);
    }

private:
    IShellLinkA* link_;
};

}  // namespace

ComInit WinShell::CoInitialize()
{
    const HRESULT result = ::CoInitialize(nullptr);
    if (result == S_OK)
        return ComInit::Ok;
    return result == S_FALSE ? ComInit::AlreadyInitialised : ComInit::Failed;
}

void WinShell::CoUninitialize()
{
    ::CoUninitialize();
}

std::unique_ptr<ShellLink> WinShell::CreateShellLink()
{
    IShellLinkA* link = nullptr;
    if (FAILED(CoCreateInstance(kShellLinkClass, nullptr, CLSCTX_INPROC_SERVER, kShellLinkA,
                                reinterpret_cast<void**>(&link))))
        return nullptr;
    return std::make_unique<WinShellLink>(link);
}

std::u16string WinShell::AnsiToWide(const std::string& text)
{
    const int size = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(size > 0 ? static_cast<size_t>(size) : 0, L'\0');
    if (size > 0)
        MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return std::u16string(wide.begin(), wide.end());
}

std::optional<std::string> WinShell::WideToAnsi(const std::u16string& text, size_t maxBytes)
{
    const std::wstring wide(text.begin(), text.end());
    const int size = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0 || static_cast<size_t>(size) > maxBytes)
        return std::nullopt;
    std::string ansi(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, ansi.data(), size, nullptr, nullptr);
    ansi.resize(ansi.size() - 1);
    return ansi;
}

bool WinShell::Open(const std::string& file, int showCommand, const std::string& workingFolder)
{
    const char* folder = workingFolder.empty() ? nullptr : workingFolder.c_str();
    const auto result = reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, "open", file.c_str(), nullptr, folder, showCommand));
    return result > 32;
}

namespace {

// ANSI text in the OEM code page; nothing when a character has no OEM byte
// (no best-fit look-alike either, which could name another file).
std::optional<std::string> AnsiToOem(const std::string& ansi)
{
    const int size = static_cast<int>(ansi.size());
    const int wideSize = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, ansi.data(), size, nullptr, 0);
    if (size > 0 && wideSize <= 0)
        return std::nullopt;
    std::wstring wide(static_cast<size_t>(wideSize), L'\0');
    MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, ansi.data(), size, wide.data(), wideSize);
    BOOL usedDefault = FALSE;
    const int oemSize = WideCharToMultiByte(CP_OEMCP, WC_NO_BEST_FIT_CHARS, wide.data(), wideSize, nullptr, 0,
                                            nullptr, &usedDefault);
    if (usedDefault || (wideSize > 0 && oemSize <= 0))
        return std::nullopt;
    std::string oem(static_cast<size_t>(oemSize), '\0');
    WideCharToMultiByte(CP_OEMCP, WC_NO_BEST_FIT_CHARS, wide.data(), wideSize, oem.data(), oemSize, nullptr,
                        &usedDefault);
    return oem;
}

}  // namespace

std::optional<std::string> WinShell::PathForScript(const std::string& path)
{
    if (auto oem = AnsiToOem(path))
        return oem;
    char shortPath[MAX_PATH];
    const DWORD size = GetShortPathNameA(path.c_str(), shortPath, MAX_PATH);
    if (size == 0 || size >= MAX_PATH)
        return std::nullopt;
    return AnsiToOem(std::string(shortPath, size));
}

}  // namespace sys::win32
