/*
 * Keeps the native windows of one control in step with its model. Create makes the windows and
 * brings them up to date; after that Refresh compares a new look with the stored one and updates
 * only on a difference, while Relayout places the windows again for a changed DPI. Derived kinds
 * replace single steps through virtual methods, but the first window stands for the control: its
 * text and parent are the ones used here.
 */
#include "platform/view/win32/WinControl.h"

#include "platform/util/WideText.h"
#include "platform/vcl/Controls.h"
#include "platform/view/win32/WinDpi.h"

std::string WindowText(HWND window)
{
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    // Cuts the string to the characters really copied, which drops the terminating null and any
    // excess in the announced length.
    text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return util::FromWide(text);
}

namespace {

// A child's rectangle in its parent's client coordinates.
RECT RectInParent(HWND child)
{
    RECT rect;
    GetWindowRect(child, &rect);
    // A RECT is passed as its two corner points, hence the 2.
    MapWindowPoints(HWND_DESKTOP, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

}  // namespace

HWND WinControl::Create(HWND parent)
{
    // Must come first and add at least one window, as the update and the return value use the
    // front one.
    MakeWindows(parent);
    look_ = LookNow();
    Update();
    return windows_.front();
}

void WinControl::MakeWindows(HWND parent)
{
    const DWORD visible = control_.Visible() ? WS_VISIBLE : 0;
    AddWindow(kSelfPaintedClass, control_.Caption(), visible, parent, control_.Left(), control_.Top(),
              control_.Width(), control_.Height());
}

HWND WinControl::AddWindow(const wchar_t* windowClass, const std::string& text, DWORD style, HWND parent, int left,
                           int top, int width, int height)
{
    const RECT place{left, top, left + width, top + height};
    const RECT shown = Scaled(place);
    HWND window = maker_.MakeWindow(*this, windowClass, text, style, parent, shown.left, shown.top,
                                    shown.right - shown.left, shown.bottom - shown.top);
    SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(ShownFont()), FALSE);
    windows_.push_back(window);
    // The unscaled place is kept at the same index as its window, so Relayout scales from it each
    // time and rounding does not add up.
    layout_.push_back(place);
    return window;
}

int WinControl::Scaled(int value) const
{
    return ScaleToDpi(value, maker_.Dpi());
}

HFONT WinControl::ShownFont() const
{
    return gdi_.Font(control_.Font(), maker_.Dpi());
}

// Edges are scaled rather than sizes, so that controls side by side in the
// form stay side by side.
RECT WinControl::Scaled(const RECT& place) const
{
    return {Scaled(place.left), Scaled(place.top), Scaled(place.right), Scaled(place.bottom)};
}

void WinControl::Relayout()
{
    for (size_t i = 0; i < windows_.size(); ++i) {
        const RECT shown = Scaled(layout_[i]);
        SetWindowPos(windows_[i], nullptr, shown.left, shown.top, shown.right - shown.left, shown.bottom - shown.top,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
        SendMessageW(windows_[i], WM_SETFONT, reinterpret_cast<WPARAM>(ShownFont()), FALSE);
    }
    // Last, because an auto-sized label measures itself in Sync; placing it afterwards would put
    // the stored size back.
    Sync();
}

WinControl::Look WinControl::LookNow() const
{
    const TFont& font = control_.Font();
    // The item, progress and maximum are constants here and so never count as a change; the radio
    // group and the gauge fill in their own.
    return {control_.Visible(), ShownText(), control_.Color(), font.Color, font.Bold, font.Underline, -1, 0, 0};
}

const std::string& WinControl::ShownText() const
{
    return control_.Caption();
}

void WinControl::Refresh()
{
    const Look now = LookNow();
    if (now == look_)
        return;
    // Stored before the update, so that a Refresh reached from within it finds no difference and
    // does not start over.
    look_ = now;
    Update();
}

void WinControl::Update()
{
    HWND window = windows_.front();
    // Taken before Sync can resize the window: if a label shrinks, the strip it gives up must be
    // repainted too.
    const RECT before = RectInParent(window);
    const std::string& text = ShownText();
    // Text typed into an edit is already there, and setting it again would move the caret.
    if (WindowText(window) != text)
        SetWindowTextW(window, util::ToWideShown(text).c_str());
    Sync();
    for (HWND part : windows_)
        ShowWindow(part, control_.Visible() ? SW_SHOWNA : SW_HIDE);
    Repaint(before);
    // The install runs on this thread without returning to the loop: paint now.
    RedrawWindow(GetAncestor(window, GA_ROOT), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    GdiFlush();
}

// Transparent labels show their parent through: the parent repaints the
// area first, then the controls on it.
void WinControl::Repaint(const RECT& before)
{
    RECT area = RectInParent(windows_.front());
    for (HWND part : windows_) {
        RECT rect = RectInParent(part);
        UnionRect(&area, &area, &rect);
    }
    UnionRect(&area, &area, &before);
    RedrawWindow(GetParent(windows_.front()), &area, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void WinControl::Paint(HDC dc, const RECT& client)
{
    FillRect(dc, &client, gdi_.Brush(static_cast<COLORREF>(control_.Color())));
}

HBRUSH WinControl::Color(HDC dc, HWND)
{
    SetTextColor(dc, static_cast<COLORREF>(control_.Font().Color));
    // Windows paints this colour behind the letters and the brush elsewhere, so the two must
    // match.
    SetBkColor(dc, static_cast<COLORREF>(control_.Color()));
    return gdi_.Brush(static_cast<COLORREF>(control_.Color()));
}
