/*
 * Shows a form as a native window and runs its message loop. Run makes the main window, walks the
 * form's controls into WinControl objects with windows of their own, then dispatches messages
 * until the form closes. Changes of the model arrive in Changed and refresh the matching control;
 * input travels the other way, through TakeKey or through WindowProc and Handle. The maps owners_
 * and byModel_ hold bare pointers into controls_, so the three are filled and cleared together.
 * Post hands work from other threads to the window's thread through a locked queue.
 */
#include "platform/view/win32/WinView.h"

#include "platform/util/WideText.h"
#include "platform/vcl/Forms.h"
#include "platform/view/win32/WinControls.h"
#include "platform/view/win32/WinDialogs.h"
#include "platform/view/win32/WinDpi.h"
#include "platform/view/win32/resources/Resources.h"

#include <cwchar>

namespace {

// Without a sizing border the user cannot stretch the fixed layout; WS_CLIPCHILDREN keeps the
// form's painting off its controls.
constexpr DWORD kFormStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;

// Radio buttons and check boxes are of the class Button too, so the type bits of the style decide.
// Owner-drawn buttons count as push buttons.
bool IsPushButton(HWND window)
{
    wchar_t name[16] = L"";
    if (window == nullptr || GetClassNameW(window, name, 16) == 0 || lstrcmpiW(name, L"Button") != 0)
        return false;
    const LONG type = GetWindowLongW(window, GWL_STYLE) & BS_TYPEMASK;
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_OWNERDRAW;
}

// The window's object of each kind of control.
class ControlMaker : public ControlVisitor {
public:
    ControlMaker(WindowMaker& windows, GdiCache& gdi) : windows_(windows), gdi_(gdi) {}
    // Moves the object out, so a second call returns null.
    std::unique_ptr<WinControl> Made() { return std::move(made_); }

    void Visit(TLabel& label) override { Make<WinLabel>(label); }
    void Visit(TLMDBackPanel& panel) override { Make<WinPanel>(panel); }
    void Visit(TLMDMMButton& button) override { Make<WinFaceButton>(button); }
    void Visit(TRadioGroup& group) override { Make<WinRadioGroup>(group); }
    void Visit(TMemo& memo) override { Make<WinMemo>(memo); }
    void Visit(TLMDBrowseEdit& edit) override { Make<WinBrowseEdit>(edit); }
    void Visit(TCGauge& gauge) override { Make<WinGauge>(gauge); }
    void Visit(TLMDLImage& image) override { Make<WinImage>(image); }

private:
    template <class Window, class Model>
    void Make(Model& model)
    {
        made_ = std::make_unique<Window>(model, windows_, gdi_);
    }

    WindowMaker& windows_;
    GdiCache& gdi_;
    std::unique_ptr<WinControl> made_;
};

}  // namespace

WinView::WinView(HINSTANCE instance) : instance_(instance), gdi_(instance)
{
    // The background brush stays null, because the windows of this class cover their whole client
    // area in WM_PAINT.
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance_;
    windowClass.hIcon = LoadIconW(instance_, MAKEINTRESOURCEW(ORLISTO_ICON));
    windowClass.hIconSm =
        static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(ORLISTO_ICON), IMAGE_ICON,
                                      GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.lpszClassName = kSelfPaintedClass;
    RegisterClassExW(&windowClass);
}

WinView::~WinView()
{
    // Run leaves main_ null when it returns, so this matters only if Run was left early, as by an
    // exception. The members still exist here, and messages sent during the destruction can find
    // their controls.
    if (main_ != nullptr)
        DestroyWindow(main_);
}

void WinView::ShowMessage(MessageKind kind, const std::string& title, const std::string& text)
{
    ShowMessageBox(main_, kind, title, text);
}

bool WinView::Ask(const std::string& title, const std::string& text)
{
    return AskYesNo(main_, title, text);
}

void WinView::Post(std::function<void()> task)
{
    {
        const std::lock_guard lock(tasksMutex_);
        tasks_.push_back(std::move(task));
    }
    // Posted after the task is queued, so the message cannot be handled before its task is there.
    // Without a window the task waits in the queue for the next RunPostedTasks.
    if (HWND window = postTo_.load())
        PostMessageW(window, kRunPostedTasks, 0, 0);
}

void WinView::RunPostedTasks()
{
    // One pass empties the queue, so the messages of further posts may find nothing left to do.
    for (;;) {
        std::function<void()> task;
        {
            const std::lock_guard lock(tasksMutex_);
            if (tasks_.empty())
                return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        // Runs with the mutex released: a task may call Post itself, and what it posts runs in
        // this same pass.
        task();
    }
}

void WinView::Dispatch(MSG& message)
{
    // TakeKey must come first, since IsDialogMessageW would turn Enter and Esc into commands of
    // its own. Tab and the arrow keys are left to it.
    if (TakeKey(message) || IsDialogMessageW(main_, &message))
        return;
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

void WinView::RunWhile(const std::function<bool()>& busy)
{
    while (busy()) {
        // Wakes for any message, or after 100 ms so that busy is asked again. The timeout also
        // bounds the wait of a task posted while there is no window to send a message to.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(message.wParam));  // for the loop around this one
                return;
            }
            Dispatch(message);
        }
        RunPostedTasks();  // also those posted before there was a window
    }
}

void WinView::Run(TForm& form)
{
    form_ = &form;
    // Created hidden and at the unscaled size, because the DPI can be asked only of an existing
    // window. The last argument reaches WindowProc in WM_NCCREATE.
    main_ = CreateWindowExW(0, kSelfPaintedClass, util::ToWideShown(form.Caption()).c_str(), kFormStyle, 0, 0,
                            form.Width(), form.Height(), nullptr, nullptr, instance_, this);
    // Centred on the screen at the DPI of the monitor it opens on.
    dpi_ = DpiOfWindow(main_);
    // Sizes the window first, so that its real frame can be measured for centring: 816 wide on a
    // screen of 1920 goes to (1920 - 816) / 2 = 552.
    PlaceWindow(0, 0);
    RECT frame;
    GetWindowRect(main_, &frame);
    PlaceWindow((GetSystemMetrics(SM_CXSCREEN) - (frame.right - frame.left)) / 2,
                (GetSystemMetrics(SM_CYSCREEN) - (frame.bottom - frame.top)) / 2);
    // The form's window fills itself with the form's colour.
    controls_.push_back(std::make_unique<WinControl>(form, static_cast<WindowMaker&>(*this), gdi_));
    // Until this entry exists, Handle leaves the main window's messages to the system's default.
    owners_[main_] = controls_.back().get();
    for (TControl* child : form.Controls())
        Create(*child, main_);
    ShowWindow(main_, SW_SHOW);
    UpdateWindow(main_);
    postTo_ = main_;

    MSG message;
    // Closed is asked before each wait, so a form that is already closed does not block.
    // GetMessageW gives 0 for WM_QUIT and -1 for an error, and both end the loop.
    while (!form.Closed() && GetMessageW(&message, nullptr, 0, 0) > 0)
        Dispatch(message);
    // The order of the teardown matters: posts stop aiming at the window, the block reason goes
    // while the window still exists, and the controls outlive DestroyWindow, whose messages still
    // look them up.
    postTo_ = nullptr;
    if (sessionEndHeld_)
        ShutdownBlockReasonDestroy(main_);
    sessionEndHeld_ = false;
    DestroyWindow(main_);
    main_ = nullptr;
    owners_.clear();
    byModel_.clear();
    controls_.clear();
    form_ = nullptr;
}

// The frame is first sized as the system computes it for the DPI, then by
// what the client area came out as, should the frame drawn differ.
void WinView::PlaceWindow(int left, int top)
{
    const int width = ScaleToDpi(form_->Width(), dpi_), height = ScaleToDpi(form_->Height(), dpi_);
    SIZE frame = FrameSizeForClient(width, height, kFormStyle, dpi_);
    SetWindowPos(main_, nullptr, left, top, frame.cx, frame.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    RECT client;
    GetClientRect(main_, &client);
    if (client.right == width && client.bottom == height)
        return;
    // A client area 598 wide where 600 was wanted widens the frame by 2. GetClientRect puts left
    // and top at 0, so right and bottom are the size.
    frame.cx += width - client.right;
    frame.cy += height - client.bottom;
    SetWindowPos(main_, nullptr, 0, 0, frame.cx, frame.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// On a monitor of another DPI: the window where the system suggests, its
// client area the form's at the new DPI, every control placed and sized anew.
void WinView::FollowDpi(int dpi, const RECT& suggested)
{
    // Set first, since PlaceWindow scales by it and the controls can read it through Dpi. Of the
    // suggested rectangle only the corner is used.
    dpi_ = dpi;
    PlaceWindow(suggested.left, suggested.top);
    for (const auto& control : controls_)
        control->Relayout();
    RedrawWindow(main_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

// A key held down presses nothing more: a long press on one page must not
// go on through the install.
bool WinView::TakeKey(const MSG& message)
{
    if (message.message != WM_KEYDOWN || (message.wParam != VK_RETURN && message.wParam != VK_ESCAPE) ||
        (message.hwnd != main_ && !IsChild(main_, message.hwnd)))
        return false;
    // Bit 30 is set when the key was already down, which marks an automatic repeat.
    if ((message.lParam & (1 << 30)) != 0)
        return true;
    // While the form is busy (the install a press started), Enter presses
    // nothing, not even the button with the focus.
    if (message.wParam == VK_RETURN && form_->Busy())
        return true;
    // A focused push button goes before the form's default button. BM_CLICK makes it notify its
    // parent as a mouse click would.
    if (message.wParam == VK_RETURN && IsPushButton(GetFocus())) {
        SendMessageW(GetFocus(), BM_CLICK, 0, 0);
        return true;
    }
    TLMDMMButton* button = message.wParam == VK_RETURN ? form_->EnterButton() : form_->EscapeButton();
    if (button != nullptr)
        button->Click();
    // Taken even without a button to press, so that IsDialogMessageW makes no command of it.
    return true;
}

// Goes depth first, because a child window needs its parent's handle. The reference made stays
// good while the recursion grows controls_: the vector moves its pointers, not the objects.
void WinView::Create(TControl& control, HWND parent)
{
    controls_.push_back(MakeControl(control));
    WinControl& made = *controls_.back();
    HWND window = made.Create(parent);
    byModel_[&control] = &made;
    for (TControl* child : control.Controls())
        Create(*child, window);
}

std::unique_ptr<WinControl> WinView::MakeControl(TControl& control)
{
    // Accept leads to the Visit for the control's kind, which leaves the new object in the maker.
    ControlMaker maker(*this, gdi_);
    control.Accept(maker);
    return maker.Made();
}

// Self-painted windows tell WindowProc which view handles their messages.
HWND WinView::MakeWindow(WinControl& owner, const wchar_t* windowClass, const std::string& text, DWORD style,
                         HWND parent, int left, int top, int width, int height)
{
    // Lets Tab reach the controls inside a self-painted window instead of stopping at the window
    // itself.
    const DWORD extended = std::wcscmp(windowClass, kSelfPaintedClass) == 0 ? WS_EX_CONTROLPARENT : 0;
    HWND window = CreateWindowExW(extended, windowClass, util::ToWideShown(text).c_str(), WS_CHILD | style, left, top,
                                  width, height, parent, nullptr, instance_, this);
    // One control may enter several windows here. Messages sent during the creation come before
    // the entry and get the default handling.
    owners_[window] = &owner;
    return window;
}

void WinView::Changed(TControl& control)
{
    if (main_ == nullptr)
        return;  // the windows are made from the model when the loop starts
    if (&control == form_) {
        if (form_->Closed())
            PostQuitMessage(0);
        else if (WindowText(main_) != control.Caption())
            SetWindowTextW(main_, util::ToWideShown(control.Caption()).c_str());
        return;
    }
    if (const auto found = byModel_.find(&control); found != byModel_.end())
        found->second->Refresh();
}

WinControl* WinView::Owner(HWND window) const
{
    const auto found = owners_.find(window);
    return found == owners_.end() ? nullptr : found->second;
}

LRESULT CALLBACK WinView::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The first message that carries the view pointer given to CreateWindowExW. Those sent earlier
    // find null below and get the default handling.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* view = reinterpret_cast<WinView*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (view == nullptr)
        return DefWindowProcW(window, message, wParam, lParam);
    return view->Handle(window, message, wParam, lParam);
}

// The messages of the self-painted windows: those about a window of their
// own or of a system control on them go to the control it belongs to.
LRESULT WinView::Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    WinControl* owner = Owner(window);
    if (owner == nullptr)
        return DefWindowProcW(window, message, wParam, lParam);
    TControl& control = owner->Model();
    switch (message) {
    case WM_CLOSE:
        form_->Close();  // the form's close handler; the loop ends, if the form lets it close
        return 0;
    case WM_QUERYENDSESSION:
        if (window != main_)
            break;
        if (const auto reason = form_->HoldSessionEnd()) {
            ShutdownBlockReasonCreate(main_, util::ToWideShown(*reason).c_str());
            sessionEndHeld_ = true;
            return FALSE;
        }
        return TRUE;
    case WM_ENDSESSION:
        // FALSE means that the session goes on after all, so the form stays open.
        if (window == main_ && wParam != FALSE)
            form_->Close();
        return 0;
    case kRunPostedTasks:
        // Because the message goes through the window procedure, posted tasks run even inside the
        // loop of a message box.
        RunPostedTasks();
        return 0;
    case WM_DPICHANGED:
        if (window == main_)
            FollowDpi(LOWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
        return 0;
    case WM_ERASEBKGND:
        return 1;  // WM_PAINT covers everything
    case WM_PAINT: {
        PAINTSTRUCT paint;
        // BeginPaint also marks the area as painted; without it WM_PAINT would keep coming.
        HDC dc = BeginPaint(window, &paint);
        RECT client;
        GetClientRect(window, &client);
        owner->Paint(dc, client);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_COMMAND:
        // Notifications go to the parent window, with the control's handle in lParam; it is 0 for
        // menus and accelerators.
        if (WinControl* child = lParam != 0 ? Owner(reinterpret_cast<HWND>(lParam)) : nullptr)
            child->Command(reinterpret_cast<HWND>(lParam), HIWORD(wParam));
        return 0;
    case WM_DRAWITEM: {
        const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (WinControl* drawn = Owner(item.hwndItem))
            drawn->DrawItem(item);
        return TRUE;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
        // A control that gives no brush falls through to the system's colours.
        if (WinControl* child = Owner(reinterpret_cast<HWND>(lParam)))
            if (HBRUSH brush = child->Color(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam)))
                return reinterpret_cast<LRESULT>(brush);
        break;
    case WM_SETCURSOR:
        if (LOWORD(lParam) == HTCLIENT && control.Cursor() == TCursor::HandPoint) {
            SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_HAND)));
            return TRUE;
        }
        break;
    case WM_LBUTTONDOWN:
        // With the mouse captured, the release arrives here even outside the window, where it
        // counts as a cancelled click.
        if (control.OnClick)
            SetCapture(window);
        return 0;
    case WM_LBUTTONUP:
        if (GetCapture() == window) {
            // Let go before Click, so that whatever it opens gets the mouse.
            ReleaseCapture();
            RECT client;
            GetClientRect(window, &client);
            // The casts keep the sign: one pixel left of the window arrives as 65535 and must read
            // as -1, or positions outside would be misjudged.
            const POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            if (PtInRect(&client, at))
                control.Click();
        }
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
