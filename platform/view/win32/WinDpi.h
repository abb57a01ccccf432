#pragma once

#include <windows.h>

// The window's coordinates are a layout at 96 DPI; on a display of another
// DPI every position, size and font is scaled by DPI / 96.
inline constexpr int kLayoutDpi = 96;

inline int ScaleToDpi(int value, int dpi)
{
    return MulDiv(value, dpi, kLayoutDpi);
}

// The DPI a window is shown at: its monitor's on Windows 10 and later, the
// system's before.
int DpiOfWindow(HWND window);

// The outer size of a window whose client area is width x height at this DPI.
SIZE FrameSizeForClient(int width, int height, DWORD style, int dpi);
