// The Windows build's platform: the real system and the window in native
// controls. Every text crosses to the system as UTF-16 through the W
// functions; inside the program it is UTF-8 (platform/util/Utf8.h).
#include "platform/HostPlatform.h"
#include "platform/util/WideText.h"
#include "platform/view/win32/WinView.h"
#include "platform/win32/WinPlatform.h"

#include <windows.h>

namespace {

class WinHost : public HostPlatform {
public:
    explicit WinHost(std::vector<std::string> arguments)
        : platform_(std::move(arguments)), view_(GetModuleHandleW(nullptr))
    {
    }
    sys::Services& services() override { return platform_.services(); }
    View& view() override { return view_; }

private:
    sys::win32::WinPlatform platform_;
    WinView view_;
};

// Libraries that the program or a library it loads asks for by name come
// from the system folder only, never from the folder the program was
// started from (a downloads folder may hold a planted DLL of the same name).
void LoadSystemLibrariesFromSystemFolderOnly()
{
    using SetDefaultDirectories = BOOL(WINAPI*)(DWORD);
    const auto set = reinterpret_cast<SetDefaultDirectories>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories")));
    if (set == nullptr || !set(LOAD_LIBRARY_SEARCH_SYSTEM32))
        SetDllDirectoryW(L"");  // at least no current folder in the search
}

// The files beside the program ("orlinst.ilb" the longest name) are opened by
// paths of at most MAX_PATH - 1 characters. A program folder too long for
// them is refused with a message that says so, before anything is looked for.
bool ProgramFolderFits(const std::string& program)
{
    const std::wstring path = util::ToWideShown(program);
    const size_t folder = path.find_last_of(L'\\') + 1;
    if (folder + std::wstring(L"orlinst.ilb").size() < MAX_PATH)
        return true;
    const std::wstring text = L"The setup program cannot run from the folder\n\n" + path.substr(0, folder) +
                              L"\n\nbecause its path is longer than " + std::to_wstring(MAX_PATH - 13) +
                              L" characters. Please move the setup program's folder to a shorter path and start it "
                              L"again.";
    MessageBoxW(nullptr, text.c_str(), L"Orlisto", MB_OK | MB_ICONERROR | MB_TASKMODAL);
    return false;
}

}  // namespace

std::unique_ptr<HostPlatform> StartHostPlatform(int, char**)
{
    LoadSystemLibrariesFromSystemFolderOnly();
    std::vector<std::string> arguments = sys::win32::ProcessArguments();
    if (!ProgramFolderFits(arguments[0]))
        ExitProcess(0);
    return std::make_unique<WinHost>(std::move(arguments));
}
