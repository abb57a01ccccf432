#include "platform/view/win32/WinControls.h"

#include "platform/util/WideText.h"
#include "platform/view/win32/WinDialogs.h"

#include <algorithm>

namespace {

constexpr int kBrowseButtonWidth = 21;

DWORD VisibleStyle(const TControl& control)
{
    return control.Visible() ? WS_VISIBLE : 0;
}

// A picture stretched over the area: by whole multiples pixel for pixel, so
// that it stays sharp; by any other factor smoothed, so that no row or column
// comes out doubled.
void DrawPicture(HDC dc, HBITMAP picture, const RECT& area)
{
    if (picture == nullptr)
        return;
    BITMAP size;
    GetObject(picture, sizeof(size), &size);
    const int width = area.right - area.left, height = area.bottom - area.top;
    const bool whole = width % size.bmWidth == 0 && height % size.bmHeight == 0;
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, picture);
    POINT origin;
    SetStretchBltMode(dc, whole ? COLORONCOLOR : HALFTONE);
    SetBrushOrgEx(dc, 0, 0, &origin);  // as HALFTONE asks
    StretchBlt(dc, area.left, area.top, width, height, source, 0, 0, size.bmWidth, size.bmHeight, SRCCOPY);
    SetBrushOrgEx(dc, origin.x, origin.y, nullptr);
    SelectObject(source, old);
    DeleteDC(source);
}

// A one-pixel bevel: shadow on the top and left, highlight on the bottom and right.
void DrawLoweredBevel(HDC dc, const RECT& area, COLORREF shadow, COLORREF highlight)
{
    HPEN shadowPen = CreatePen(PS_SOLID, 1, shadow);
    HPEN highlightPen = CreatePen(PS_SOLID, 1, highlight);
    HGDIOBJ old = SelectObject(dc, shadowPen);
    MoveToEx(dc, area.left, area.bottom - 1, nullptr);
    LineTo(dc, area.left, area.top);
    LineTo(dc, area.right - 1, area.top);
    SelectObject(dc, highlightPen);
    LineTo(dc, area.right - 1, area.bottom - 1);
    LineTo(dc, area.left, area.bottom - 1);
    SelectObject(dc, old);
    DeleteObject(shadowPen);
    DeleteObject(highlightPen);
}

// The group box and its radio buttons in the form's colours: a visual style
// would draw their texts in its own colour, unreadable on the dark page.
void DrawWithoutVisualStyle(HWND window)
{
    using SetWindowTheme = HRESULT(WINAPI*)(HWND, LPCWSTR, LPCWSTR);
    static const SetWindowTheme set = [] {
        HMODULE library = LoadLibraryExW(L"uxtheme.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        return library == nullptr ? nullptr
                                  : reinterpret_cast<SetWindowTheme>(
                                        reinterpret_cast<void*>(GetProcAddress(library, "SetWindowTheme")));
    }();
    if (set != nullptr)
        set(window, L"", L"");
}

// How a label's text is measured and drawn: one line, "&" shown as it is.
UINT LabelFormat(const TLabel& label)
{
    return DT_SINGLELINE | DT_NOPREFIX | (label.Alignment == TAlignment::Center ? DT_CENTER : DT_LEFT);
}

}  // namespace

void WinLabel::MakeWindows(HWND parent)
{
    HWND window = AddWindow(L"STATIC", model_.Caption(), VisibleStyle(model_) | SS_OWNERDRAW, parent, model_.Left(),
                            model_.Top(), model_.Width(), model_.Height());
    SizeToText(window);
}

void WinLabel::Sync()
{
    HWND window = Windows().front();
    SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(ShownFont()), FALSE);
    SizeToText(window);
}

// An auto-sized label takes the size of its text as DrawItem draws it: in
// the label's own device context, font and format, and wide enough for the
// last glyph where it reaches past its advance (the cross of a "t").
void WinLabel::SizeToText(HWND window)
{
    if (!model_.AutoSize)
        return;
    const std::wstring text = util::ToWideShown(model_.Caption());
    HDC dc = GetDC(window);
    HGDIOBJ old = SelectObject(dc, ShownFont());
    RECT area{0, 0, 0, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &area, LabelFormat(model_) | DT_CALCRECT);
    int width = area.right;
    ABC last{};
    TEXTMETRICW metrics{};
    if (!text.empty() && GetCharABCWidthsW(dc, text.back(), text.back(), &last))
        width += std::max(0, -last.abcC);
    else if (GetTextMetricsW(dc, &metrics))
        width += metrics.tmOverhang;  // a raster font made bold by the system
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    SetWindowPos(window, nullptr, 0, 0, width, std::max<int>(area.bottom, Scaled(model_.Height())),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
}

// The text in the label's font and font colour; a transparent label shows
// its parent, painted just before, through everything but the text.
void WinLabel::DrawItem(const DRAWITEMSTRUCT& item)
{
    if (!model_.Transparent)
        FillRect(item.hDC, &item.rcItem, Gdi().Brush(static_cast<COLORREF>(model_.Color())));
    HGDIOBJ old = SelectObject(item.hDC, ShownFont());
    SetBkMode(item.hDC, TRANSPARENT);
    SetTextColor(item.hDC, static_cast<COLORREF>(model_.Font().Color));
    RECT area = item.rcItem;
    const std::wstring text = util::ToWideShown(model_.Caption());
    DrawTextW(item.hDC, text.c_str(), static_cast<int>(text.size()), &area, LabelFormat(model_));
    SelectObject(item.hDC, old);
}

HBRUSH WinLabel::Color(HDC dc, HWND window)
{
    if (!model_.Transparent)
        return WinControl::Color(dc, window);
    SetTextColor(dc, static_cast<COLORREF>(model_.Font().Color));
    SetBkMode(dc, TRANSPARENT);
    return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
}

void WinPanel::Paint(HDC dc, const RECT& client)
{
    if (model_.Picture >= 0)
        DrawPicture(dc, Gdi().Picture(model_.Picture), client);
    else
        WinControl::Paint(dc, client);
    if (model_.BevelOuter == TBevel::Lowered) {
        RECT edge = client;
        DrawEdge(dc, &edge, BDR_SUNKENOUTER, BF_RECT);
    }
}

// The picture fills the frame, the bevel is drawn over its edge: so the
// picture keeps its size, or a whole multiple of it, and stays sharp.
void WinImage::Paint(HDC dc, const RECT& client)
{
    DrawPicture(dc, Gdi().Picture(model_.Picture), client);
    if (model_.BevelOuter == TBevel::Lowered)
        DrawLoweredBevel(dc, client, static_cast<COLORREF>(model_.ShadowColor), RGB(255, 255, 255));
}

WinControl::Look WinGauge::LookNow() const
{
    Look look = WinControl::LookNow();
    look.progress = model_.Progress();
    look.max = model_.MaxValue();
    return look;
}

// The gauge covers its whole window and nothing shows through it.
void WinGauge::Repaint(const RECT&)
{
    InvalidateRect(Windows().front(), nullptr, FALSE);
}

// As the class library draws it: a black frame, the back colour, the done
// part in the fore colour from the left, and the percentage in the middle, in
// the colour of the part it stands on swapped, so it reads on both.
void WinGauge::Paint(HDC target, const RECT& area)
{
    const int width = area.right - area.left, height = area.bottom - area.top;
    HDC dc = CreateCompatibleDC(target);
    HBITMAP canvas = CreateCompatibleBitmap(target, width, height);
    HGDIOBJ oldCanvas = SelectObject(dc, canvas);

    RECT inside{0, 0, width, height};
    FrameRect(dc, &inside, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    InflateRect(&inside, -1, -1);
    const COLORREF fore = static_cast<COLORREF>(model_.ForeColor), back = static_cast<COLORREF>(model_.BackColor);
    const int percent = std::clamp(model_.PercentDone(), 0, 100);
    RECT done = inside;
    done.right = inside.left + (inside.right - inside.left) * percent / 100;
    RECT rest = inside;
    rest.left = done.right;
    FillRect(dc, &done, Gdi().Brush(fore));
    FillRect(dc, &rest, Gdi().Brush(back));

    const std::wstring text = std::to_wstring(percent) + L"%";
    HGDIOBJ oldFont = SelectObject(dc, ShownFont());
    SetBkMode(dc, TRANSPARENT);
    for (const auto& [part, color] : {std::pair{done, back}, std::pair{rest, fore}}) {
        HRGN clip = CreateRectRgnIndirect(&part);
        SelectClipRgn(dc, clip);
        SetTextColor(dc, color);
        RECT textArea = inside;
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &textArea, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        SelectClipRgn(dc, nullptr);
        DeleteObject(clip);
    }
    SelectObject(dc, oldFont);

    BitBlt(target, area.left, area.top, width, height, dc, 0, 0, SRCCOPY);
    SelectObject(dc, oldCanvas);
    DeleteObject(canvas);
    DeleteDC(dc);
}

void WinFaceButton::MakeWindows(HWND parent)
{
    AddWindow(L"BUTTON", model_.Caption(), VisibleStyle(model_) | WS_TABSTOP | BS_OWNERDRAW, parent, model_.Left(),
              model_.Top(), model_.Width(), model_.Height());
}

// The face picture, the pressed picture while held down, the caption on it in
// the button's font colour.
void WinFaceButton::DrawItem(const DRAWITEMSTRUCT& item)
{
    const bool pressed = (item.itemState & ODS_SELECTED) != 0;
    DrawPicture(item.hDC, Gdi().Picture(pressed ? model_.DownPicture : model_.FacePicture), item.rcItem);
    RECT text = item.rcItem;
    if (pressed)
        OffsetRect(&text, 1, 1);
    HGDIOBJ old = SelectObject(item.hDC, ShownFont());
    SetBkMode(item.hDC, TRANSPARENT);
    SetTextColor(item.hDC, static_cast<COLORREF>(model_.Font().Color));
    const std::wstring caption = util::ToWideShown(model_.Caption());
    DrawTextW(item.hDC, caption.c_str(), static_cast<int>(caption.size()), &text,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(item.hDC, old);
    if ((item.itemState & ODS_FOCUS) != 0 && (item.itemState & ODS_NOFOCUSRECT) == 0) {
        RECT focus = item.rcItem;
        InflateRect(&focus, -Scaled(4), -Scaled(4));
        DrawFocusRect(item.hDC, &focus);
    }
}

// An owner-drawn button reports the second click of a double click apart;
// it is a click all the same (Next pressed twice in quick succession).
void WinFaceButton::Command(HWND, int code)
{
    if (code == BN_CLICKED || code == BN_DOUBLECLICKED)
        model_.Click();
}

// The group box with its radio buttons beside it on the same parent, so that
// their clicks reach the view.
void WinRadioGroup::MakeWindows(HWND parent)
{
    const DWORD visible = VisibleStyle(model_);
    const int x = model_.Left(), y = model_.Top(), w = model_.Width(), h = model_.Height();
    HWND box = AddWindow(L"BUTTON", model_.Caption(), visible | BS_GROUPBOX, parent, x, y, w, h);
    for (int i = 0; i < static_cast<int>(model_.Items.size()); ++i) {
        const DWORD first = i == 0 ? WS_GROUP | WS_TABSTOP : 0;
        const TRect place = model_.ItemBounds(i);
        AddWindow(L"BUTTON", model_.Items[static_cast<size_t>(i)], visible | BS_AUTORADIOBUTTON | first, parent,
                  x + place.Left, y + place.Top, place.Width, place.Height);
    }
    SetWindowPos(box, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    for (HWND window : Windows())
        DrawWithoutVisualStyle(window);
}

WinControl::Look WinRadioGroup::LookNow() const
{
    Look look = WinControl::LookNow();
    look.item = model_.ItemIndex();
    return look;
}

// The windows after the group box are the items' buttons, in order.
void WinRadioGroup::Sync()
{
    const std::vector<HWND>& windows = Windows();
    for (size_t i = 1; i < windows.size(); ++i)
        SendMessageW(windows[i], BM_SETCHECK,
                     static_cast<int>(i) - 1 == model_.ItemIndex() ? BST_CHECKED : BST_UNCHECKED, 0);
}

void WinRadioGroup::Command(HWND window, int code)
{
    const std::vector<HWND>& windows = Windows();
    const auto found = std::find(windows.begin(), windows.end(), window);
    if (code == BN_CLICKED && found != windows.begin() && found != windows.end())
        model_.SetItemIndex(static_cast<int>(found - windows.begin()) - 1);
}

void WinMemo::MakeWindows(HWND parent)
{
    DWORD style = VisibleStyle(model_) | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL;
    style |= (model_.ReadOnly ? ES_READONLY : 0) | (model_.VerticalScrollBar ? WS_VSCROLL : 0);
    style |= model_.Border ? WS_BORDER : 0;
    AddWindow(L"EDIT", model_.Text(), style, parent, model_.Left(), model_.Top(), model_.Width(), model_.Height());
}

// The edit first, then its browse button.
void WinBrowseEdit::MakeWindows(HWND parent)
{
    const DWORD visible = VisibleStyle(model_);
    const int x = model_.Left(), y = model_.Top(), w = model_.Width(), h = model_.Height();
    AddWindow(L"EDIT", model_.Text(), visible | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, parent, x, y,
              w - kBrowseButtonWidth, h);
    AddWindow(L"BUTTON", "...", visible | WS_TABSTOP | BS_PUSHBUTTON, parent, x + w - kBrowseButtonWidth, y,
              kBrowseButtonWidth, h);
}

// The browse button keeps the system's colours.
HBRUSH WinBrowseEdit::Color(HDC dc, HWND window)
{
    return window == Windows().back() ? nullptr : WinControl::Color(dc, window);
}

void WinBrowseEdit::Command(HWND window, int code)
{
    if (window != Windows().back()) {
        if (code == EN_CHANGE && WindowText(window) != model_.Text())
            model_.SetText(WindowText(window));
        return;
    }
    if (code != BN_CLICKED)
        return;
    if (auto folder = BrowseForFolder(GetAncestor(window, GA_ROOT), "Select the destination directory.", model_.Text()))
        model_.SetText(*folder);
}
