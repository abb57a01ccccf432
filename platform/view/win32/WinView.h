#pragma once

#include "platform/vcl/View.h"
#include "platform/view/win32/WinControl.h"
#include "platform/view/win32/WinDpi.h"
#include "platform/view/win32/WinGdiCache.h"

#include <windows.h>

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class TControl;
class TForm;

// The window in native Win32 controls, one WinControl for each control of
// the form. Every control is created when the loop starts; a change of the
// model updates its windows at once. The form's coordinates are its layout at 96 DPI;
// the windows are that layout scaled to the DPI of the monitor the window
// is on, again whenever it moves to a monitor of another DPI.
// Enter presses the focused push button or else the form's default button
// (the cancel button where that is the only one); Esc presses the cancel
// button. When Windows asks to end the session and the form holds it, the
// window tells Windows why (the shutdown block reason) until it closes.
class WinView : public View, private WindowMaker {
public:
    explicit WinView(HINSTANCE instance);
    ~WinView() override;
    WinView(const WinView&) = delete;
    WinView& operator=(const WinView&) = delete;

    void Changed(TControl& control) override;
    void ShowMessage(MessageKind kind, const std::string& title, const std::string& text) override;
    bool Ask(const std::string& title, const std::string& text) override;
    void Run(TForm& form) override;
    void RunWhile(const std::function<bool()>& busy) override;
    void Post(std::function<void()> task) override;

private:
    // The message that has the window run what was posted.
    static constexpr UINT kRunPostedTasks = WM_APP + 1;

    // One message of the loop, the keys the form takes first.
    void Dispatch(MSG& message);
    void RunPostedTasks();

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

    HINSTANCE instance_;
    GdiCache gdi_;
    TForm* form_ = nullptr;
    HWND main_ = nullptr;
    int dpi_ = kLayoutDpi;
    std::vector<std::unique_ptr<WinControl>> controls_;  // the form's first
    std::map<TControl*, WinControl*> byModel_;
    std::map<HWND, WinControl*> owners_;
    std::atomic<HWND> postTo_ = nullptr;  // the window that runs posted tasks, while it is there
    std::mutex tasksMutex_;
    std::deque<std::function<void()>> tasks_;
    bool sessionEndHeld_ = false;
};
