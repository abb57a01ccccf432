#pragma once

#include "platform/vcl/View.h"
#include "platform/view/win32/WinControl.h"
#include "platform/view/win32/WinDpi.h"
#include "platform/view/win32/WinGdiCache.h"

#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

class TControl;
class TForm;

// The window in native Win32 controls, one WinControl for each control of
// the form. Every control is created when the loop starts; a change of the
// model updates its windows at once, so the gauge repaints while the install
// keeps the thread busy. The form's coordinates are its layout at 96 DPI;
// the windows are that layout scaled to the DPI of the monitor the window
// is on, again whenever it moves to a monitor of another DPI.
// Enter presses the focused push button or else the form's default button
// (the cancel button where that is the only one); Esc presses the cancel
// button.
class WinView : public View, private WindowMaker {
public:
    explicit WinView(HINSTANCE instance);
    ~WinView() override;
    WinView(const WinView&) = delete;
    WinView& operator=(const WinView&) = delete;

    void Changed(TControl& control) override;
    void ShowMessage(MessageKind kind, const std::string& title, const std::string& text) override;
    void Run(TForm& form) override;

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // The control a window belongs to, or null.
    WinControl* Owner(HWND window) const;

    void Create(TControl& control, HWND parent);
    std::unique_ptr<WinControl> MakeControl(TControl& control);
    HWND MakeWindow(WinControl& owner, const wchar_t* windowClass, const std::string& text, DWORD style, HWND parent,
                    int left, int top, int width, int height) override;
    int Dpi() const override { return dpi_; }
    // Sizes the window for its client area at the DPI, with its top left corner here.
    void PlaceWindow(int left, int top);
    void FollowDpi(int dpi, const RECT& suggested);
    // Enter and Esc on the window press the button they stand for; true for
    // a key taken here.
    bool TakeKey(const MSG& message);
    // The form's shown button with this role, or null.

    HINSTANCE instance_;
    GdiCache gdi_;
    TForm* form_ = nullptr;
    HWND main_ = nullptr;
    int dpi_ = kLayoutDpi;
    std::vector<std::unique_ptr<WinControl>> controls_;  // the form's first
    std::map<TControl*, WinControl*> byModel_;
    std::map<HWND, WinControl*> owners_;
};
