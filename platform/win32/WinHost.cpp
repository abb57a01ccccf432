// The Windows build's platform: the real system and the window in native
// controls.
#include "platform/HostPlatform.h"
#include "platform/win32/WinPlatform.h"
#include "platform/view/win32/WinView.h"

#include <windows.h>

namespace {

class WinHost : public HostPlatform {
public:
    WinHost() : platform_(sys::win32::ProcessArguments()), view_(GetModuleHandleA(nullptr)) {}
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
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "SetDefaultDllDirectories")));
    if (set == nullptr || !set(LOAD_LIBRARY_SEARCH_SYSTEM32))
        SetDllDirectoryA("");  // at least no current folder in the search
}

}  // namespace

std::unique_ptr<HostPlatform> StartHostPlatform(int, char**)
{
    LoadSystemLibrariesFromSystemFolderOnly();
    return std::make_unique<WinHost>();
}
