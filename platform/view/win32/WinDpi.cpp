/*
 * Finds the DPI a window is shown at and the frame size a client area needs, through the per-DPI
 * functions of user32 where the system has them and the older calls otherwise. Each function is
 * looked up once and kept in a local static, null included.
 */
#include "platform/view/win32/WinDpi.h"

namespace {

// A function of user32 that older systems lack, or null.
template <typename Function>
Function User32Function(const char* name)
{
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}

}  // namespace

int DpiOfWindow(HWND window)
{
    using GetDpiForWindow = UINT(WINAPI*)(HWND);
    static const auto forWindow = User32Function<GetDpiForWindow>("GetDpiForWindow");
    if (forWindow != nullptr)
        if (const UINT dpi = forWindow(window); dpi != 0)
            return static_cast<int>(dpi);
    HDC dc = GetDC(window);
    const int dpi = GetDeviceCaps(dc, LOGPIXELSX);
    ReleaseDC(window, dc);
    return dpi > 0 ? dpi : kLayoutDpi;
}

SIZE FrameSizeForClient(int width, int height, DWORD style, int dpi)
{
    using AdjustForDpi = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
    static const auto adjustForDpi = User32Function<AdjustForDpi>("AdjustWindowRectExForDpi");
    RECT frame{0, 0, width, height};
    if (adjustForDpi == nullptr || !adjustForDpi(&frame, style, FALSE, 0, static_cast<UINT>(dpi)))
        AdjustWindowRectEx(&frame, style, FALSE, 0);  // the system's DPI, the only one there is
    // A client 800 wide with borders of 8 becomes -8 to 808, hence the difference, 816.
    return {frame.right - frame.left, frame.bottom - frame.top};
}
