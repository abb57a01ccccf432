#pragma once

#include "platform/vcl/Graphics.h"
#include "platform/view/win32/WinGdiCache.h"

#include <windows.h>

#include <string>
#include <vector>

class TControl;
class WinControl;

// The class of the windows that paint themselves (the form, panels, logos,
// the gauge); the view handles their messages.
inline constexpr const wchar_t* kSelfPaintedClass = L"OrlistoWindow";

// Where a control makes its windows: the view, which passes the messages of
// each window on to the control it belongs to.
class WindowMaker {
public:
    virtual HWND MakeWindow(WinControl& owner, const wchar_t* windowClass, const std::string& text, DWORD style,
                            HWND parent, int left, int top, int width, int height) = 0;
    // The DPI the window is shown at now.
    virtual int Dpi() const = 0;

protected:
    ~WindowMaker() = default;
};

// The native windows of one control of the model. This base is a window that
// fills itself with the control's colour; each kind of control makes, updates,
// paints, colours and answers its own windows.
class WinControl {
public:
    WinControl(TControl& control, WindowMaker& maker, GdiCache& gdi) : control_(control), maker_(maker), gdi_(gdi) {}
    virtual ~WinControl() = default;
    WinControl(const WinControl&) = delete;
    WinControl& operator=(const WinControl&) = delete;

    // Makes the windows on parent and shows the model in them; returns the
    // window the control's own controls go on.
    HWND Create(HWND parent);
    // After a change of the model: updates the windows if what they show has changed.
    void Refresh();
    // After a change of the DPI: places and sizes the windows and sets their font anew.
    void Relayout();

    TControl& Model() const { return control_; }
    // The window that shows the control (the first of its windows).
    HWND FirstWindow() const { return windows_.front(); }
    // A self-painted window's client area (WM_PAINT).
    virtual void Paint(HDC dc, const RECT& client);
    // An owner-drawn window (WM_DRAWITEM).
    virtual void DrawItem(const DRAWITEMSTRUCT&) {}
    // The colours of a system control's window (WM_CTLCOLOR...): its brush,
    // or null for the system's.
    virtual HBRUSH Color(HDC dc, HWND window);
    // A notification from one of the windows (WM_COMMAND).
    virtual void Command(HWND, int) {}

protected:
    // What the windows show now, so that a change repaints only what changed
    // (the page switch sets every panel's visibility).
    struct Look {
        bool visible;
        std::string text;
        TColor color, fontColor;
        bool bold, underline;
        int item, progress, max;
        bool operator==(const Look&) const = default;
    };
    virtual Look LookNow() const;

    virtual void MakeWindows(HWND parent);
    // The text of the first window: the caption, or an edit's text.
    virtual const std::string& ShownText() const;
    // Brings the model over to the windows, beyond text and visibility.
    virtual void Sync() {}
    // Asks for a repaint after an update; before: where the first window was.
    virtual void Repaint(const RECT& before);

    // A window placed in the form's coordinates (its layout at 96 DPI).
    HWND AddWindow(const wchar_t* windowClass, const std::string& text, DWORD style, HWND parent, int left, int top,
                   int width, int height);
    const std::vector<HWND>& Windows() const { return windows_; }
    GdiCache& Gdi() const { return gdi_; }
    // A length of the form's coordinates at the DPI the window is shown at.
    int Scaled(int value) const;
    RECT Scaled(const RECT& place) const;
    // The control's font at that DPI.
    HFONT ShownFont() const;

private:
    void Update();

    TControl& control_;
    WindowMaker& maker_;
    GdiCache& gdi_;
    std::vector<HWND> windows_;
    std::vector<RECT> layout_;  // each window's place in the form's coordinates
    Look look_{};
};

// The text a window shows now.
std::string WindowText(HWND window);
