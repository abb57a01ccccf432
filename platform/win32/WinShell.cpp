/*
 * Makes shell links through COM, opens web pages, starts command scripts in a hidden console and
 * spells paths in the command interpreter's code page. For a link the order is CoInitialize,
 * CreateShellLink, the setters, Save, destruction of the link and last CoUninitialize, all on one
 * thread. PathForScript returns code page bytes, so its result must not be passed to the methods
 * here that expect UTF-8, StartScript among them.
 */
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

// Owns one reference to the COM link object and gives it back when destroyed, which has to happen
// before COM is shut down. The setters change the object in memory and ignore its answer; nothing
// reaches the disk before Save.
class WinShellLink : public ShellLink {
public:
    // Takes over the caller's reference without adding one, so the caller must not release it.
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
        // Copied unit by unit, as both types hold UTF-16 on Windows; a name that is not
        // well-formed UTF-16 therefore passes unchanged.
        const std::wstring path(linkFile.begin(), linkFile.end());
        const HRESULT saved = file->Save(path.c_str(), FALSE);
        file->SaveCompleted(path.c_str());
        file->Release();
        // The answer comes from writing the file and not from the notification after it.
        return SUCCEEDED(saved);
    }

private:
    IShellLinkW* link_;
};

}  // namespace

// AlreadyInitialised is a success too: COM counts that call, and it needs its own CoUninitialize.
// After Failed there must be none.
ComInit WinShell::CoInitialize()
{
    const HRESULT result = ::CoInitialize(nullptr);
    if (result == S_OK)
        return ComInit::Ok;
    return result == S_FALSE ? ComInit::AlreadyInitialised : ComInit::Failed;
}

// The leading :: picks the system's function; without it this method would call itself without
// end.
void WinShell::CoUninitialize()
{
    ::CoUninitialize();
}

// Gives null when the object cannot be made, for instance when COM is not initialised on this
// thread.
std::unique_ptr<ShellLink> WinShell::CreateShellLink()
{
    IShellLinkW* link = nullptr;
    if (FAILED(CoCreateInstance(kShellLinkClass, nullptr, CLSCTX_INPROC_SERVER, kShellLinkW,
                                reinterpret_cast<void**>(&link))))
        return nullptr;
    return std::make_unique<WinShellLink>(link);
}

bool WinShell::OpenWebPage(const std::string& address)
{
    const auto wide = ToWide(address);
    // ShellExecuteW reports success by a number above 32 and errors by smaller ones, such as 2 for
    // a file not found. True means the address was handed over, not that a page has loaded.
    return wide && reinterpret_cast<INT_PTR>(
                       ShellExecuteW(nullptr, L"open", wide->c_str(), nullptr, nullptr, SW_SHOWNORMAL)) > 32;
}

// Starts the script and returns at once: true says that the interpreter runs, not that the script
// succeeded. For the script "C:\a b\x.cmd" the arguments read /d /c ""C:\a b\x.cmd"", where the
// outer quotes are cmd's and the inner pair keeps the space in the path. The /d skips the AutoRun
// commands of the registry.
bool WinShell::StartScript(const std::string& script, const std::string& workingFolder)
{
    wchar_t system[MAX_PATH];
    const UINT length = GetSystemDirectoryW(system, MAX_PATH);
    const auto wideScript = ToWide(script), wideFolder = ToWide(workingFolder);
    // With too small a buffer the system returns the size it needs, so a length of MAX_PATH or
    // more means that nothing usable was written.
    if (length == 0 || length >= MAX_PATH || !wideScript || !wideFolder)
        return false;
    // By its full path: never a "cmd.exe" of the current folder or the path.
    const std::wstring interpreter = std::wstring(system, length) + L"\\cmd.exe";
    // cmd takes what stands between the first and the last quote after /c as
    // the command, whatever the script's path holds.
    std::wstring commandLine = L"\"" + interpreter + L"\" /d /c \"\"" + *wideScript + L"\"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // Without this flag the hidden window state below would be ignored.
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command line, so it gets the string's own buffer. An empty
    // working folder becomes null, and the script then inherits this process's current folder.
    if (!CreateProcessW(interpreter.c_str(), commandLine.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE, nullptr,
                        workingFolder.empty() ? nullptr : wideFolder->c_str(), &startup, &process))
        return false;
    // Closing the handles does not stop the script; kept open, they would hold the system's
    // process and thread objects after its end.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

std::optional<std::string> TextInCodePage(const std::wstring& wide, unsigned codePage)
{
    // The system call treats a length of zero as an error, so empty text is answered here.
    if (wide.empty())
        return std::string();
    const int wideSize = static_cast<int>(wide.size());
    // UTF-8 spells every character, and its conversion takes neither flag
    // below; it refuses a lone surrogate.
    if (codePage == CP_UTF8) {
        const int size =
            WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), wideSize, nullptr, 0, nullptr, nullptr);
        if (size <= 0)
            return std::nullopt;
        std::string text(static_cast<size_t>(size), '\0');
        WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), wideSize, text.data(), size, nullptr, nullptr);
        return text;
    }
    BOOL usedDefault = FALSE;
    const int size =
        WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(), wideSize, nullptr, 0, nullptr, &usedDefault);
    // The measuring call already tells whether a character had to be replaced, such as "ł" in code
    // page 437, so a path that would come out altered is refused before any text is made.
    if (usedDefault || size <= 0)
        return std::nullopt;
    std::string text(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(), wideSize, text.data(), size, nullptr,
                        &usedDefault);
    return text;
}

// Tries the path as it stands first. The short name is the second choice, and it needs a file or
// folder that exists.
std::optional<std::string> WinShell::PathForScript(const std::string& path)
{
    const auto wide = ToWide(path);
    if (!wide)
        return std::nullopt;
    if (auto oem = TextInCodePage(*wide, GetOEMCP()))
        return oem;
    // The short name (8.3) of each long name, which the system makes of
    // letters the OEM code page has, where the volume keeps short names.
    const DWORD size = GetShortPathNameW(wide->c_str(), nullptr, 0);
    if (size == 0)
        return std::nullopt;
    std::wstring shortPath(size, L'\0');
    const DWORD length = GetShortPathNameW(wide->c_str(), shortPath.data(), size);
    // The first call counts the terminator and the second does not: a short path of 20 characters
    // gives size 21 and length 20. A length that reaches size means the path changed in between
    // and did not fit.
    if (length == 0 || length >= size)
        return std::nullopt;
    shortPath.resize(length);
    // Checked again, because a part without a short name keeps its long one and may still hold a
    // character the code page lacks.
    return TextInCodePage(shortPath, GetOEMCP());
}

}  // namespace sys::win32
