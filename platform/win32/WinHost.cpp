// The Windows build's platform: the real system, message boxes by
// MessageBoxA, and the terminal view's loop when a console is there.
#include "platform/HostPlatform.h"
#include "platform/view/HeadlessView.h"
#include "platform/win32/WinPlatform.h"

#include <windows.h>

#include <cstdio>
#include <iostream>

namespace {

class MessageBoxView : public HeadlessView {
public:
    using HeadlessView::HeadlessView;
    void ShowMessage(MessageKind kind, const std::string& title, const std::string& text) override
    {
        UINT icon = 0;
        if (kind == MessageKind::Information)
            icon = MB_ICONINFORMATION;
        else if (kind == MessageKind::Error)
            icon = MB_ICONERROR;
        MessageBoxA(GetActiveWindow(), text.c_str(), title.c_str(), MB_OK | icon | MB_TASKMODAL);
    }
};

class WinHost : public HostPlatform {
public:
    WinHost() : platform_(sys::win32::ProcessArguments()), view_(std::cin, std::cout) {}
    sys::Services& services() override { return platform_.services(); }
    View& view() override { return view_; }

private:
    sys::win32::WinPlatform platform_;
    MessageBoxView view_;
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

// The program is a windowed one; started from a console it uses that one.
void UseParentConsole()
{
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        std::freopen("CONIN$", "r", stdin);
        std::freopen("CONOUT$", "w", stdout);
        std::freopen("CONOUT$", "w", stderr);
    }
}

}  // namespace

std::unique_ptr<HostPlatform> StartHostPlatform(int, char**)
{
    LoadSystemLibrariesFromSystemFolderOnly();
    UseParentConsole();
    return std::make_unique<WinHost>();
}
