/*
 * Shows a form model as native windows and carries the user's input back to the model. Run builds
 * a window tree from the form's controls and then pumps messages until the form is closed. Two
 * maps tie the sides together: parts_ leads from a window to its control, windows_ from a control
 * to its windows. A change in the model enters through Changed, is compared with the look last
 * shown in looks_, and reaches the windows in Update; window messages go the other way through
 * WindowProc, Handle and Command. Fonts, brushes and pictures are made on first use and kept until
 * the destructor.
 */
#include "platform/win32/WinView.h"

#include "platform/vcl/Forms.h"
#include "platform/win32/resources/Resources.h"

#include <shlobj.h>

#include <algorithm>
#include <cstring>

namespace {

const char* const kWindowClass = "OrlistoWindow";
// There is no sizing border, so the user can't resize the form. WS_CLIPCHILDREN is given to the
// form alone: panels are made without it, so their painting also covers the area under a
// transparent label.
constexpr DWORD kFormStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr int kBrowseButtonWidth = 21;

std::string WindowText(HWND window)
{
    // One character more than the length, for the terminating zero that GetWindowTextA writes. Its
    // return value leaves the zero out, so the resize below cuts it off again; an empty text gives
    // an empty string.
    std::string text(static_cast<size_t>(GetWindowTextLengthA(window)) + 1, '\0');
    text.resize(static_cast<size_t>(GetWindowTextA(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

// What a control's window shows as its text: an edit's or memo's text, or
// the caption.
const std::string& ShownText(TControl& control)
{
    if (const auto* memo = dynamic_cast<TMemo*>(&control))
        return memo->Text();
    if (const auto* edit = dynamic_cast<TLMDBrowseEdit*>(&control))
        return edit->Text();
    return control.Caption();
}

// A child's rectangle in its parent's client coordinates.
RECT RectInParent(HWND child)
{
    RECT rect;
    GetWindowRect(child, &rect);
    // The rectangle is passed as two points, its top left and bottom right corners, hence the
    // count of 2.
    MapWindowPoints(HWND_DESKTOP, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// Stretches the whole picture over the area. A null picture leaves the area as it was.
void DrawPicture(HDC dc, HBITMAP picture, const RECT& area)
{
    if (picture == nullptr)
        return;
    BITMAP size;
    GetObject(picture, sizeof(size), &size);
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, picture);
    // Drops surplus rows and columns when shrinking instead of combining their colours, which the
    // default mode does.
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchBlt(dc, area.left, area.top, area.right - area.left, area.bottom - area.top, source, 0, 0, size.bmWidth,
               size.bmHeight, SRCCOPY);
    // The pictures come from the cache and are drawn again later. A bitmap can be selected into
    // one device context at a time, so it must be released here.
    SelectObject(source, old);
    DeleteDC(source);
}

// A one-pixel bevel: shadow on the top and left, highlight on the bottom and right.
void DrawLoweredBevel(HDC dc, const RECT& area, COLORREF shadow, COLORREF highlight)
{
    HPEN shadowPen = CreatePen(PS_SOLID, 1, shadow);
    HPEN highlightPen = CreatePen(PS_SOLID, 1, highlight);
    HGDIOBJ old = SelectObject(dc, shadowPen);
    // LineTo leaves out its end point, so the lines share the corners without overlap. For an area
    // of 0,0 to 10,10 the shadow runs from (0,9) up to (0,0) and right to (8,0); the highlight
    // starts at (9,0), goes down to (9,9) and left to (1,9).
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
    // Looked up once, on the first call. The library stays loaded, because the function pointer is
    // used for as long as the program runs; where the library or the function is absent the
    // pointer is null and the windows keep their style.
    static const SetWindowTheme set = [] {
        HMODULE library = LoadLibraryExA("uxtheme.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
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
    // SizeLabel and DrawLabel both take their format from here. A flag added to one of them alone
    // would make the measured size differ from the drawn text.
    return DT_SINGLELINE | DT_NOPREFIX | (label.Alignment == TAlignment::Center ? DT_CENTER : DT_LEFT);
}

int CALLBACK StartBrowseAt(HWND dialog, UINT message, LPARAM, LPARAM start)
{
    // The selection can be set once the dialog is ready. TRUE says that start is a path string and
    // not an item list; it is the lParam that BrowseForFolder put into BROWSEINFOA.
    if (message == BFFM_INITIALIZED)
        SendMessageA(dialog, BFFM_SETSELECTIONA, TRUE, start);
    return 0;
}

}  // namespace

// Registers the class used by the form and by the controls that paint themselves. It has no
// background brush, since Handle answers WM_ERASEBKGND itself.
WinView::WinView(HINSTANCE instance) : instance_(instance)
{
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance_;
    windowClass.hIcon = LoadIconA(instance_, MAKEINTRESOURCEA(ORLISTO_ICON));
    windowClass.hIconSm = static_cast<HICON>(LoadImageA(instance_, MAKEINTRESOURCEA(ORLISTO_ICON), IMAGE_ICON,
                                                        GetSystemMetrics(SM_CXSMICON),
                                                        GetSystemMetrics(SM_CYSMICON), 0));
    windowClass.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
    windowClass.lpszClassName = kWindowClass;
    RegisterClassExA(&windowClass);
}

// The windows go first, because they may still use the fonts and brushes deleted after them.
// Messages sent while they are destroyed still find the maps intact.
WinView::~WinView()
{
    if (main_ != nullptr)
        DestroyWindow(main_);
    for (const auto& [key, font] : fonts_)
        DeleteObject(font);
    for (const auto& [color, brush] : brushes_)
        DeleteObject(brush);
    for (const auto& [index, picture] : pictures_)
        DeleteObject(picture);
}

void WinView::ShowMessage(MessageKind kind, const std::string& title, const std::string& text)
{
    UINT type = MB_OK;
    if (kind == MessageKind::Information)
        type |= MB_ICONINFORMATION;
    else if (kind == MessageKind::Error)
        type |= MB_ICONERROR;
    // Before the window exists (the archive is missing) the box stands alone.
    type |= main_ != nullptr ? MB_APPLMODAL : MB_TASKMODAL;
    // With main_ as owner the form takes no input while the box is open, but its windows still get
    // their messages, such as WM_PAINT, from the box's own loop.
    MessageBoxA(main_, text.c_str(), title.c_str(), type);
}

void WinView::Run(TForm& form)
{
    form_ = &form;
    // The form's width and height are those of the client area, so the frame is added around them.
    // If a 600 by 400 form gives -3,-26,603,403, the window becomes 606 by 429.
    RECT frame{0, 0, form.Width(), form.Height()};
    AdjustWindowRectEx(&frame, kFormStyle, FALSE, 0);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    main_ = CreateWindowExA(0, kWindowClass, form.Caption().c_str(), kFormStyle,
                            (GetSystemMetrics(SM_CXSCREEN) - width) / 2, (GetSystemMetrics(SM_CYSCREEN) - height) / 2,
                            width, height, nullptr, nullptr, instance_, this);
    // Messages sent during CreateWindowExA found no entry and got the default handling; from here
    // on they reach the form. The form gets no entry in looks_, as Changed treats it apart.
    parts_[main_] = {&form};
    windows_[&form] = {main_};
    for (TControl* child : form.Controls())
        Create(*child, main_);
    ShowWindow(main_, SW_SHOW);
    UpdateWindow(main_);

    MSG message;
    while (!form.Closed() && GetMessageA(&message, nullptr, 0, 0) > 0) {
        // Handles Tab and the arrow keys between the controls. A message it takes is already
        // dispatched, so it must not be dispatched a second time.
        if (IsDialogMessageA(main_, &message))
            continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    // Destroyed before the maps are cleared, so that late messages still find their controls.
    // Afterwards a null main_ makes Changed return at once, and no pointer to the form or its
    // controls is kept.
    DestroyWindow(main_);
    main_ = nullptr;
    windows_.clear();
    parts_.clear();
    looks_.clear();
    form_ = nullptr;
}

HWND WinView::CreateChild(const char* windowClass, const std::string& text, DWORD style, HWND parent, int left,
                          int top, int width, int height, const Part& part)
{
    // WS_EX_CONTROLPARENT lets the Tab key go into the children of a panel; without it the
    // controls on panels would be passed over.
    const DWORD extended = std::strcmp(windowClass, kWindowClass) == 0 ? WS_EX_CONTROLPARENT : 0;
    HWND window = CreateWindowExA(extended, windowClass, text.c_str(), WS_CHILD | style, left, top, width, height,
                                  parent, nullptr, instance_, this);
    SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(Font(part.control->Font())), FALSE);
    parts_[window] = part;
    // The order counts: Update takes the first window as the control's main one, and expects the
    // radio button of item i at position i + 1.
    windows_[part.control].push_back(window);
    return window;
}

void WinView::Create(TControl& control, HWND parent)
{
    const DWORD visible = control.Visible() ? WS_VISIBLE : 0;
    const int x = control.Left(), y = control.Top(), w = control.Width(), h = control.Height();
    HWND window = nullptr;
    if (dynamic_cast<TLabel*>(&control) != nullptr) {
        // Drawn here (DrawLabel), so that the text is drawn exactly as SizeLabel measured it.
        window = CreateChild("STATIC", control.Caption(), visible | SS_OWNERDRAW, parent, x, y, w, h, {&control});
        SizeLabel(control, window);
    } else if (auto* group = dynamic_cast<TRadioGroup*>(&control)) {
        // A group box with its radio buttons beside it on the same parent,
        // so that their clicks reach this view; the items share the inside
        // evenly, below the caption.
        window = CreateChild("BUTTON", control.Caption(), visible | BS_GROUPBOX, parent, x, y, w, h, {&control});
        // At least 1, so that a group without items doesn't divide by zero below.
        const int count = std::max<int>(1, static_cast<int>(group->Items.size()));
        // The font height is taken as negative, the Windows way of giving a character height. With
        // height -11, h 107 and three items: textHeight 13, inside 89, itemHeight 29, and half of
        // the remainder 2 makes topMargin 15. The buttons then start at 15, 44 and 73 below y and
        // end at 102.
        const int textHeight = -control.Font().Height + 2;
        const int inside = h - textHeight - 5;
        const int itemHeight = inside / count;
        const int topMargin = textHeight + 1 + (inside % count) / 2;
        for (int i = 0; i < static_cast<int>(group->Items.size()); ++i) {
            // WS_GROUP on the first button starts the set in which the system keeps one button
            // checked and the arrow keys move; Tab stops at the first button.
            DWORD first = i == 0 ? WS_GROUP | WS_TABSTOP : 0;
            CreateChild("BUTTON", group->Items[static_cast<size_t>(i)], visible | BS_AUTORADIOBUTTON | first, parent,
                        x + 8, y + topMargin + i * itemHeight, w - 16, itemHeight, {&control, i});
        }
        // The box covers the area of its buttons, so it goes behind them; its place and size stay.
        SetWindowPos(window, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        for (HWND part : windows_[&control])
            DrawWithoutVisualStyle(part);
    } else if (auto* memo = dynamic_cast<TMemo*>(&control)) {
        DWORD style = visible | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL;
        style |= (memo->ReadOnly ? ES_READONLY : 0) | (memo->VerticalScrollBar ? WS_VSCROLL : 0);
        style |= memo->Border ? WS_BORDER : 0;
        window = CreateChild("EDIT", memo->Text(), style, parent, x, y, w, h, {&control});
    } else if (auto* edit = dynamic_cast<TLMDBrowseEdit*>(&control)) {
        // The edit and its button share the control's width: for w 200 the edit gets 179 and the
        // button the last 21. Both belong to the same control, and the true in the button's Part
        // lets Command tell them apart.
        window = CreateChild("EDIT", edit->Text(), visible | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, parent, x, y,
                             w - kBrowseButtonWidth, h, {&control});
        CreateChild("BUTTON", "...", visible | WS_TABSTOP | BS_PUSHBUTTON, parent, x + w - kBrowseButtonWidth, y,
                    kBrowseButtonWidth, h, {&control, -1, true});
    } else if (dynamic_cast<TLMDMMButton*>(&control) != nullptr) {
        window = CreateChild("BUTTON", control.Caption(), visible | WS_TABSTOP | BS_OWNERDRAW, parent, x, y, w, h,
                             {&control});
    } else {
        // Panels, logos and the gauge paint themselves.
        window = CreateChild(kWindowClass, control.Caption(), visible, parent, x, y, w, h, {&control});
    }
    // Until this entry exists Changed ignores the control. Update then applies what the creation
    // above didn't, such as the checked radio button.
    looks_[&control] = LookOf(control);
    Update(control);
    for (TControl* child : control.Controls())
        Create(*child, window);
}

// Collects what Changed compares. A property left out here, such as position or size, doesn't
// reach the window when it changes alone. Controls without items or progress keep -1, 0 and 0, so
// these fields never count as a difference for them.
WinView::Look WinView::LookOf(TControl& control)
{
    Look look{control.Visible(), ShownText(control), control.Color(), control.Font().Color, control.Font().Bold,
              control.Font().Underline, -1, 0, 0};
    if (auto* group = dynamic_cast<TRadioGroup*>(&control))
        look.item = group->ItemIndex();
    if (auto* gauge = dynamic_cast<TCGauge*>(&control)) {
        look.progress = gauge->Progress();
        look.max = gauge->MaxValue();
    }
    return look;
}

void WinView::Changed(TControl& control)
{
    if (main_ == nullptr)
        return;  // the windows are made from the model when the loop starts
    // Closing may happen while Run waits in GetMessageA; the quit message wakes it, and the loop
    // ends.
    if (&control == form_) {
        if (form_->Closed())
            PostQuitMessage(0);
        else if (WindowText(main_) != control.Caption())
            SetWindowTextA(main_, control.Caption().c_str());
        return;
    }
    const auto look = looks_.find(&control);
    if (look == looks_.end())
        return;
    const Look now = LookOf(control);
    if (look->second == now)
        return;
    // Stored before Update, so that a nested call with the same state finds no difference and
    // stops.
    look->second = now;
    Update(control);
}

void WinView::Update(TControl& control)
{
    const auto found = windows_.find(&control);
    if (found == windows_.end())
        return;
    const std::vector<HWND>& windows = found->second;
    HWND window = windows.front();
    HWND parent = GetParent(window);
    // Taken before SizeLabel can change the window, as the old area has to be repainted as well.
    RECT before = RectInParent(window);

    const std::string& text = ShownText(control);
    // Setting the text of an edit puts the caret back at the start and sends EN_CHANGE. When the
    // user types, the window already shows the text, so it is left alone.
    if (WindowText(window) != text)
        SetWindowTextA(window, text.c_str());
    if (dynamic_cast<TLabel*>(&control) != nullptr) {
        SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(Font(control.Font())), FALSE);
        SizeLabel(control, window);
    }
    // Window 0 is the group box, so item 2 is windows[3]. An index of -1 matches no button and
    // clears them all.
    if (auto* group = dynamic_cast<TRadioGroup*>(&control))
        for (size_t i = 1; i < windows.size(); ++i)
            SendMessageA(windows[i], BM_SETCHECK,
                         static_cast<int>(i) - 1 == group->ItemIndex() ? BST_CHECKED : BST_UNCHECKED, 0);
    // SW_SHOWNA shows the window without activating it.
    for (HWND part : windows)
        ShowWindow(part, control.Visible() ? SW_SHOWNA : SW_HIDE);

    // The gauge paints its whole area from a finished bitmap, so nothing behind it needs
    // repainting first.
    if (dynamic_cast<TCGauge*>(&control) != nullptr) {
        InvalidateRect(window, nullptr, FALSE);
    } else {
        // Transparent labels show their parent through: the parent repaints
        // the area first, then the controls on it.
        RECT after = RectInParent(window);
        for (HWND part : windows) {
            RECT rect = RectInParent(part);
            UnionRect(&after, &after, &rect);
        }
        // With the old area added, a label that shrinks from 80 to 50 pixels leaves no remains of
        // its former text in the last 30.
        UnionRect(&after, &after, &before);
        RedrawWindow(parent, &after, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    }
    // The install runs on this thread without returning to the loop: paint now.
    RedrawWindow(main_, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    // GDI may hold drawing calls back in a batch; this sends them out before the thread goes on
    // with long work.
    GdiFlush();
}

// An auto-sized label takes the size of its text as DrawLabel draws it: in
// the label's own device context, font and format, and wide enough for the
// last glyph where it reaches past its advance (the cross of a "t").
void WinView::SizeLabel(TControl& control, HWND window)
{
    const auto* label = dynamic_cast<TLabel*>(&control);
    if (label == nullptr || !label->AutoSize)
        return;
    const std::string& text = control.Caption();
    HDC dc = GetDC(window);
    HGDIOBJ old = SelectObject(dc, Font(control.Font()));
    RECT area{0, 0, 0, 0};
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &area, LabelFormat(*label) | DT_CALCRECT);
    int width = area.right;
    ABC last{};
    TEXTMETRICA metrics{};
    // abcC is the space after the glyph, negative where the glyph reaches past its advance: -2
    // widens the label by 2, +1 adds nothing. The call fails for fonts that aren't TrueType, which
    // then go by the overhang below, as an empty text does.
    if (!text.empty() && GetCharABCWidthsA(dc, static_cast<unsigned char>(text.back()),
                                           static_cast<unsigned char>(text.back()), &last))
        width += std::max(0, -last.abcC);
    else if (GetTextMetricsA(dc, &metrics))
        width += metrics.tmOverhang;  // a raster font made bold by the system
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    // The height may grow beyond the model's but doesn't fall below it, while the width follows
    // the text alone. No redraw here, since Update repaints the old and the new area together.
    SetWindowPos(window, nullptr, 0, 0, width, std::max<int>(area.bottom, control.Height()),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
}

// A label's text in its font and font colour; a transparent label shows its
// parent, painted just before, through everything but the text.
void WinView::DrawLabel(const DRAWITEMSTRUCT& item, TControl& control)
{
    const auto& label = static_cast<TLabel&>(control);
    if (!label.Transparent)
        FillRect(item.hDC, &item.rcItem, Brush(static_cast<COLORREF>(control.Color())));
    HGDIOBJ old = SelectObject(item.hDC, Font(control.Font()));
    SetBkMode(item.hDC, TRANSPARENT);
    SetTextColor(item.hDC, static_cast<COLORREF>(control.Font().Color));
    RECT area = item.rcItem;
    DrawTextA(item.hDC, control.Caption().c_str(), static_cast<int>(control.Caption().size()), &area,
              LabelFormat(label));
    SelectObject(item.hDC, old);
}

LRESULT CALLBACK WinView::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // CreateWindowExA hands over the view as its last argument, and it is stored with the window
    // here. Messages that come earlier find no view and get the default handling.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* view = reinterpret_cast<WinView*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (view == nullptr)
        return DefWindowProcA(window, message, wParam, lParam);
    return view->Handle(window, message, wParam, lParam);
}

// Receives the messages of the form and of the self-painting controls. Edits, buttons and labels
// have the system's window procedures; their commands, drawing requests and colour questions
// arrive here at their parent.
LRESULT WinView::Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const auto part = parts_.find(window);
    // A window is entered in parts_ after its creation, so messages sent during creation end here.
    if (part == parts_.end())
        return DefWindowProcA(window, message, wParam, lParam);
    TControl& control = *part->second.control;
    switch (message) {
    case WM_CLOSE:
        form_->Close();  // the form's close handler; the loop ends
        return 0;
    case WM_ERASEBKGND:
        return 1;  // WM_PAINT covers everything
    case WM_PAINT:
        Paint(window, control);
        return 0;
    case WM_COMMAND:
        // Commands from dialog keys or menus carry no control's window and are ignored.
        if (lParam != 0)
            Command(reinterpret_cast<HWND>(lParam), HIWORD(wParam));
        return 0;
    case WM_DRAWITEM: {
        const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (const auto drawn = parts_.find(item.hwndItem); drawn != parts_.end()) {
            if (dynamic_cast<TLabel*>(drawn->second.control) != nullptr)
                DrawLabel(item, *drawn->second.control);
            else
                DrawButton(item, *drawn->second.control);
        }
        return TRUE;
    }
    // Read-only edits ask for their colours with the static message, not the edit one.
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
        if (HBRUSH brush = ColorControl(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam)))
            return reinterpret_cast<LRESULT>(brush);
        break;
    case WM_SETCURSOR:
        // A child's default handling asks its parent first, so a hand cursor set on a panel also
        // holds over the controls on it.
        if (LOWORD(lParam) == HTCLIENT && control.Cursor() == TCursor::HandPoint) {
            SetCursor(LoadCursorA(nullptr, MAKEINTRESOURCEA(32649)));  // IDC_HAND
            return TRUE;
        }
        break;
    case WM_LBUTTONDOWN:
        // The capture brings the button's release here even when the mouse has left the window by
        // then.
        if (control.OnClick)
            SetCapture(window);
        return 0;
    case WM_LBUTTONUP:
        if (GetCapture() == window) {
            // Released before Click, whose handler may open a dialog or run for long.
            ReleaseCapture();
            RECT client;
            GetClientRect(window, &client);
            // Captured positions can lie left of or above the window, so the words are read as
            // signed: 65531 means -5, which is outside and makes no click.
            const POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            if (PtInRect(&client, at))
                control.Click();
        }
        return 0;
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void WinView::Command(HWND child, int code)
{
    const auto found = parts_.find(child);
    if (found == parts_.end())
        return;
    // A copy, so that nothing below depends on the map entry while the control's handlers run.
    const Part part = found->second;
    if (auto* edit = dynamic_cast<TLMDBrowseEdit*>(part.control)) {
        // EN_CHANGE also comes when Update sets the text. The two texts are equal then, which
        // stops the circle between model and window.
        if (part.browse && code == BN_CLICKED)
            BrowseForFolder(*edit);
        else if (!part.browse && code == EN_CHANGE && WindowText(child) != edit->Text())
            edit->SetText(WindowText(child));
    } else if (code == BN_CLICKED) {
        if (auto* group = dynamic_cast<TRadioGroup*>(part.control); group != nullptr && part.item >= 0)
            group->SetItemIndex(part.item);
        else if (dynamic_cast<TLMDMMButton*>(part.control) != nullptr)
            part.control->Click();
    }
}

void WinView::BrowseForFolder(TControl& control)
{
    auto& edit = static_cast<TLMDBrowseEdit&>(control);
    // The dialog's resizable style needs COM on this thread, for this call only.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // The dialog gets a pointer to this text, so the copy must live until SHBrowseForFolderA
    // returns.
    const std::string start = edit.Text();
    char name[MAX_PATH] = "";
    BROWSEINFOA info{};
    info.hwndOwner = main_;
    info.pszDisplayName = name;
    info.lpszTitle = "Select the destination directory.";
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    info.lpfn = StartBrowseAt;
    info.lParam = reinterpret_cast<LPARAM>(start.c_str());
    // Null when the user cancels; the edit then keeps its text. A returned list belongs to the
    // caller and is freed below.
    if (LPITEMIDLIST list = SHBrowseForFolderA(&info)) {
        char path[MAX_PATH];
        if (SHGetPathFromIDListA(list, path))
            edit.SetText(path);
        CoTaskMemFree(list);
    }
    // Each successful CoInitializeEx needs its CoUninitialize, even when COM was already
    // initialized on the thread. A failed one must not be balanced.
    if (SUCCEEDED(com))
        CoUninitialize();
}

// The system doesn't delete the brush it gets here, so it comes from the cache or from the stock
// objects. Null leaves the default colours, as for the browse button.
HBRUSH WinView::ColorControl(HDC dc, HWND child)
{
    const auto found = parts_.find(child);
    if (found == parts_.end())
        return nullptr;
    TControl& control = *found->second.control;
    if (found->second.browse)
        return nullptr;
    SetTextColor(dc, static_cast<COLORREF>(control.Font().Color));
    if (auto* label = dynamic_cast<TLabel*>(&control); label != nullptr && label->Transparent) {
        SetBkMode(dc, TRANSPARENT);
        return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    }
    SetBkColor(dc, static_cast<COLORREF>(control.Color()));
    return Brush(static_cast<COLORREF>(control.Color()));
}

void WinView::Paint(HWND window, TControl& control)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT client;
    GetClientRect(window, &client);
    if (auto* panel = dynamic_cast<TLMDBackPanel*>(&control)) {
        if (panel->Picture >= 0)
            DrawPicture(dc, Picture(panel->Picture), client);
        else
            FillRect(dc, &client, Brush(static_cast<COLORREF>(control.Color())));
        if (panel->BevelOuter == TBevel::Lowered)
            DrawEdge(dc, &client, BDR_SUNKENOUTER, BF_RECT);
    } else if (auto* image = dynamic_cast<TLMDLImage*>(&control)) {
        // With a bevel the picture is drawn one pixel further in, so that it doesn't cover the
        // bevel lines.
        RECT inside = client;
        if (image->BevelOuter == TBevel::Lowered) {
            DrawLoweredBevel(dc, client, static_cast<COLORREF>(image->ShadowColor), RGB(255, 255, 255));
            InflateRect(&inside, -1, -1);
        }
        DrawPicture(dc, Picture(image->Picture), inside);
    } else if (dynamic_cast<TCGauge*>(&control) != nullptr) {
        PaintGauge(dc, client, control);
    } else {
        FillRect(dc, &client, Brush(static_cast<COLORREF>(control.Color())));
    }
    EndPaint(window, &paint);
}

// The gauge as the class library draws it: a black frame, the back colour,
// the done part in the fore colour from the left, and the percentage in the
// middle, in the colour of the part it stands on swapped, so it reads on both.
void WinView::PaintGauge(HDC target, const RECT& area, TControl& control)
{
    const auto& gauge = static_cast<TCGauge&>(control);
    const int width = area.right - area.left, height = area.bottom - area.top;
    HDC dc = CreateCompatibleDC(target);
    // Made to match the target and not dc: a new memory context holds a monochrome bitmap, and a
    // canvas matching that would lose the colours.
    HBITMAP canvas = CreateCompatibleBitmap(target, width, height);
    HGDIOBJ oldCanvas = SelectObject(dc, canvas);

    RECT inside{0, 0, width, height};
    FrameRect(dc, &inside, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    InflateRect(&inside, -1, -1);
    const COLORREF fore = static_cast<COLORREF>(gauge.ForeColor), back = static_cast<COLORREF>(gauge.BackColor);
    const int percent = std::clamp(gauge.PercentDone(), 0, 100);
    RECT done = inside;
    // Rounded down to whole pixels: inside from 1 to 201 at 37 percent gives 1 + 200 * 37 / 100 =
    // 75. The clamp above keeps this edge within the frame.
    done.right = inside.left + (inside.right - inside.left) * percent / 100;
    RECT rest = inside;
    rest.left = done.right;
    FillRect(dc, &done, Brush(fore));
    FillRect(dc, &rest, Brush(back));

    const std::string text = std::to_string(percent) + "%";
    HGDIOBJ oldFont = SelectObject(dc, Font(control.Font()));
    SetBkMode(dc, TRANSPARENT);
    // The same text is drawn twice at the same place, clipped once to the done part and once to
    // the rest. A digit on the border thus changes colour in the middle.
    for (const auto& [part, color] : {std::pair{done, back}, std::pair{rest, fore}}) {
        HRGN clip = CreateRectRgnIndirect(&part);
        SelectClipRgn(dc, clip);
        SetTextColor(dc, color);
        RECT textArea = inside;
        DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &textArea, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        // SelectClipRgn works with a copy of the region, so the region itself can be deleted right
        // away.
        SelectClipRgn(dc, nullptr);
        DeleteObject(clip);
    }
    SelectObject(dc, oldFont);

    BitBlt(target, area.left, area.top, width, height, dc, 0, 0, SRCCOPY);
    SelectObject(dc, oldCanvas);
    DeleteObject(canvas);
    DeleteDC(dc);
}

// Next and Exit: the face picture, the pressed picture while held down, the
// caption on it in the button's font colour.
void WinView::DrawButton(const DRAWITEMSTRUCT& item, TControl& control)
{
    const auto* button = dynamic_cast<TLMDMMButton*>(&control);
    if (button == nullptr)
        return;
    const bool pressed = (item.itemState & ODS_SELECTED) != 0;
    DrawPicture(item.hDC, Picture(pressed ? button->DownPicture : button->FacePicture), item.rcItem);
    RECT text = item.rcItem;
    // The caption moves one pixel down and right with the pressed face.
    if (pressed)
        OffsetRect(&text, 1, 1);
    HGDIOBJ old = SelectObject(item.hDC, Font(control.Font()));
    SetBkMode(item.hDC, TRANSPARENT);
    SetTextColor(item.hDC, static_cast<COLORREF>(control.Font().Color));
    DrawTextA(item.hDC, control.Caption().c_str(), static_cast<int>(control.Caption().size()), &text,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(item.hDC, old);
    // ODS_NOFOCUSRECT is set while the system hides its keyboard cues, so the focus frame follows
    // that setting.
    if ((item.itemState & ODS_FOCUS) != 0 && (item.itemState & ODS_NOFOCUSRECT) == 0) {
        RECT focus = item.rcItem;
        InflateRect(&focus, -4, -4);
        DrawFocusRect(item.hDC, &focus);
    }
}

// The view owns the fonts, and controls with equal properties share one, so callers must not
// delete it. The colour isn't part of the key, because it is set on the device context when
// drawing.
HFONT WinView::Font(const TFont& font)
{
    const auto key = std::make_tuple(font.Name, font.Height, font.Bold, font.Underline);
    // The first use of a key inserts a null handle, which is filled below. If creation fails it
    // stays null and is tried again next time.
    auto& cached = fonts_[key];
    if (cached == nullptr)
        cached = CreateFontA(font.Height, 0, 0, 0, font.Bold ? FW_BOLD : FW_NORMAL, FALSE, font.Underline, FALSE,
                             DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH | FF_DONTCARE, font.Name.c_str());
    return cached;
}

HBRUSH WinView::Brush(COLORREF color)
{
    auto& cached = brushes_[color];
    if (cached == nullptr)
        cached = CreateSolidBrush(color);
    return cached;
}

HBITMAP WinView::Picture(int index)
{
    // A negative index means no picture; DrawPicture accepts the null returned for it.
    if (index < 0)
        return nullptr;
    auto& cached = pictures_[index];
    if (cached == nullptr)
        cached = static_cast<HBITMAP>(LoadImageA(instance_, MAKEINTRESOURCEA(ORLISTO_FIRST_PICTURE + index),
                                                 IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    return cached;
}
