#include "platform/win32/WinShell.h"

#include "platform/util/WideText.h"

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

namespace sys::win32 {

using util::ToWide;
using util::ToWideShown;

namespace {

const CLSID kShellLinkClass = {0x00021401, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID kShellLinkW = {0x000214F9, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID kPersistFile = {0x0000010B, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

class WinShellLink : public ShellLink {
public:
    explicit WinShellLink(IShellLinkW* link) : link_(link) {}
    ~WinShellLink() override { link_->Release(); }

    void SetPath(const std::string& path) override { link_->SetPath(ToWideShown(path).c_str()); }
    void SetDescription(const std::string& description) override
    {
        link_->SetDescription(ToWideShown(description).c_str());
    }
    void SetArguments(const std::string& arguments) override { link_->SetArguments(ToWideShown(arguments).c_str()); }
    void SetIconLocation(const std::string& path, int index) override
    {
        link_->SetIconLocation(ToWideShown(path).c_str(), index);
    }
    void SetWorkingDirectory(const std::string& folder) override
    {
        link_->SetWorkingDirectory(ToWideShown(folder).c_str());
    }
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
    IShellLinkW* link_;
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
    IShellLinkW* link = nullptr;
    if (FAILED(CoCreateInstance(kShellLinkClass, nullptr, CLSCTX_INPROC_SERVER, kShellLinkW,
                                reinterpret_cast<void**>(&link))))
        return nullptr;
    return std::make_unique<WinShellLink>(link);
}

bool WinShell::Open(const std::string& file, int showCommand, const std::string& workingFolder)
{
    const auto wideFile = ToWide(file), wideFolder = ToWide(workingFolder);
    if (!wideFile || !wideFolder)
        return false;
    const wchar_t* folder = workingFolder.empty() ? nullptr : wideFolder->c_str();
    const auto result =
        reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", wideFile->c_str(), nullptr, folder, showCommand));
    return result > 32;
}

namespace {

// UTF-16 text in the OEM code page; nothing when a character has no OEM byte
// (no best-fit look-alike either, which could name another file).
std::optional<std::string> WideToOem(const std::wstring& wide)
{
    if (wide.empty())
        return std::string();
    const int wideSize = static_cast<int>(wide.size());
    BOOL usedDefault = FALSE;
    const int oemSize =
        WideCharToMultiByte(CP_OEMCP, WC_NO_BEST_FIT_CHARS, wide.data(), wideSize, nullptr, 0, nullptr, &usedDefault);
    if (usedDefault || oemSize <= 0)
        return std::nullopt;
    std::string oem(static_cast<size_t>(oemSize), '\0');
    WideCharToMultiByte(CP_OEMCP, WC_NO_BEST_FIT_CHARS, wide.data(), wideSize, oem.data(), oemSize, nullptr,
                        &usedDefault);
    return oem;
}

}  // namespace

std::optional<std::string> WinShell::PathForScript(const std::string& path)
{
    const auto wide = ToWide(path);
    if (!wide)
        return std::nullopt;
    if (auto oem = WideToOem(*wide))
        return oem;
    // The short name (8.3) of each long name, which the system makes of
    // letters the OEM code page has, where the volume keeps short names.
    const DWORD size = GetShortPathNameW(wide->c_str(), nullptr, 0);
    if (size == 0)
        return std::nullopt;
    std::wstring shortPath(size, L'\0');
    const DWORD length = GetShortPathNameW(wide->c_str(), shortPath.data(), size);
    if (length == 0 || length >= size)
        return std::nullopt;
    shortPath.resize(length);
    return WideToOem(shortPath);
}

}  // namespace sys::win32
