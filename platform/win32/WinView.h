#pragma once

#include "platform/vcl/View.h"
#include "platform/win32/WinControl.h"
#include "platform/win32/WinGdiCache.h"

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
// keeps the thread busy.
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
    HWND MakeWindow(WinControl& owner, const char* windowClass, const std::string& text, DWORD style, HWND parent,
                    int left, int top, int width, int height) override;

    HINSTANCE instance_;
    GdiCache gdi_;
    TForm* form_ = nullptr;
    HWND main_ = nullptr;
    std::vector<std::unique_ptr<WinControl>> controls_;  // the form's first
    std::map<TControl*, WinControl*> byModel_;
    std::map<HWND, WinControl*> owners_;
};
