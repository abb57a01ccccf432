// The shipped setup.exe driven as a user drives it, by the mouse and the
// keyboard through the system's input queue: the wizard's window is found on
// the desktop, its buttons clicked or its keys pressed, a destination typed,
// the message boxes answered. It installs into this Wine prefix and is
// uninstalled again, once by the installed copy started with "/u" while the
// installed Orlisto runs, once from the system's list of installed programs.
// A second start meanwhile is refused. On every page the window must be the
// form's layout at the screen's DPI (ORLISTO_DPI names the DPI the prefix was
// given), every label must hold its text and every picture fill its frame; a
// picture of every page is kept in the screenshot folder.
#include "support/Distribution.h"
#include "support/Process.h"
#include "win32/Desktop.h"

#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

const int kDpi = [] {
    MakeThisProcessDpiAware();
    const char* dpi = std::getenv("ORLISTO_DPI");
    return dpi != nullptr ? std::atoi(dpi) : 96;
}();

// The DPI the window is shown at: the screen's, unless a test tells the
// window it is on a monitor of another.
int shownDpi = kDpi;

// A length of the form's layout as the window shows it.
int S(int value)
{
    return MulDiv(value, shownDpi, 96);
}

// A rectangle of the form's layout on this screen: its edges scaled.
RECT S(int left, int top, int width, int height)
{
    return {S(left), S(top), S(left + width), S(top + height)};
}

const char* const kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Orlisto";

// A window's text asked of the window itself (GetWindowText gives no
// control's text across processes).
std::string Text(HWND window)
{
    char text[512] = "";
    DWORD_PTR length = 0;
    SendMessageTimeoutA(window, WM_GETTEXT, sizeof(text), reinterpret_cast<LPARAM>(text), SMTO_BLOCK, 10000, &length);
    return text;
}

std::string ClassOf(HWND window)
{
    char name[64] = "";
    GetClassNameA(window, name, sizeof(name));
    return name;
}

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 60s)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

bool Exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// No running program holds the file: it opens for writing.
bool Writable(const std::string& path)
{
    HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

bool KeyExists(HKEY root, const char* key)
{
    HKEY handle = nullptr;
    if (RegOpenKeyExA(root, key, 0, KEY_QUERY_VALUE, &handle) != ERROR_SUCCESS)
        return false;
    RegCloseKey(handle);
    return true;
}

std::string RegistryText(HKEY root, const char* key, const char* name)
{
    char value[1024] = "";
    DWORD size = sizeof(value);
    if (RegGetValueA(root, key, name, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS)
        return {};
    return value;
}

std::string ProgramsFolder()
{
    char path[MAX_PATH] = "";
    SHGetSpecialFolderPathA(nullptr, path, CSIDL_PROGRAMS, FALSE);
    return path;
}

// A picture of a rectangle of the screen, as the user sees it, into the
// folder that ORLISTO_SCREENSHOTS names.
void Screenshot(const std::string& name, const RECT& area)
{
    const char* folder = std::getenv("ORLISTO_SCREENSHOTS");
    if (folder != nullptr && *folder != '\0')
        SavePng(std::string(folder) + "\\" + name + ".png", Grab(area));
}

// How far a text's ink reaches, drawn from x = 0 in the form's font ("MS Sans
// Serif", 8 points) at this screen's DPI: its advance, or more where a glyph
// reaches past it.
int InkWidth(const std::string& text, bool bold)
{
    constexpr int kStart = 16, kWidth = 2048, kHeight = 64;
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = kWidth;
    info.bmiHeader.biHeight = -kHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP canvas = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ oldCanvas = SelectObject(dc, canvas);
    HFONT font = CreateFontA(S(-11), 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                             "MS Sans Serif");
    HGDIOBJ oldFont = SelectObject(dc, font);
    RECT all{0, 0, kWidth, kHeight};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    constexpr UINT kFormat = DT_SINGLELINE | DT_NOPREFIX | DT_LEFT;
    RECT advance{kStart, 0, kStart, kHeight};
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &advance, kFormat | DT_CALCRECT);
    RECT area{kStart, 0, kWidth, kHeight};
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &area, kFormat | DT_NOCLIP);
    GdiFlush();
    int right = advance.right;
    const auto* pixels = static_cast<const uint32_t*>(bits);
    for (int y = 0; y < kHeight; ++y)
        for (int x = right; x < kWidth; ++x)
            if ((pixels[y * kWidth + x] & 0xFFFFFF) != 0xFFFFFF)
                right = x + 1;
    SelectObject(dc, oldFont);
    SelectObject(dc, oldCanvas);
    DeleteObject(font);
    DeleteObject(canvas);
    DeleteDC(dc);
    return right - kStart;
}

// The form's pictures as the program carries them (resources 100 on, in the
// order of the form's picture list).
enum PictureIndex { kBackground, kButtonFace, kButtonDown, kDirectXLogo, kBrowserLogo };
const Pixels& Picture(PictureIndex index)
{
    static const std::vector<Pixels> pictures = [] {
        std::vector<Pixels> loaded;
        for (int i = kBackground; i <= kBrowserLogo; ++i)
            loaded.push_back(LoadBitmapResource(BuiltDistributionFile("setup.exe"), 100 + i));
        return loaded;
    }();
    return pictures[index];
}

// The picture fills its frame (in the client area): sampled over a part of
// the picture that nothing covers, nearly every point shows the picture's
// colour where the picture, stretched over the frame, puts it. Smoothing
// leaves the colours near sharp edges off, hence the margins.
void ExpectPictureFills(const Pixels& client, const RECT& frame, PictureIndex index, const RECT& part,
                        const std::string& what)
{
    const Pixels& picture = Picture(index);
    ASSERT_GT(picture.width, 0) << "picture " << index << " is not in setup.exe";
    ASSERT_TRUE(frame.right <= client.width && frame.bottom <= client.height) << what << ": beyond the client area";
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    int checked = 0, matched = 0;
    for (int y = part.top; y < part.bottom; y += 2)
        for (int x = part.left; x < part.right; x += 2) {
            const int shownX = frame.left + (2 * x + 1) * width / (2 * picture.width);
            const int shownY = frame.top + (2 * y + 1) * height / (2 * picture.height);
            ++checked;
            matched += ColorDistance(client.At(shownX, shownY), picture.At(x, y)) <= 40 ? 1 : 0;
        }
    EXPECT_GE(matched * 100, checked * 90) << what << ": " << matched << " of " << checked
                                           << " points show the picture";
}

// One run of setup.exe and its window, seen from outside.
class Wizard {
public:
    // Starts the program in a working folder, as a shortcut or Explorer does.
    Wizard(const std::string& program, const std::string& arguments, const std::string& workingFolder = "C:\\")
    {
        std::string commandLine = "\"" + program + "\"" + (arguments.empty() ? "" : " " + arguments);
        STARTUPINFOA startup{};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION started{};
        if (!CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                            workingFolder.c_str(), &startup, &started))
            return;
        CloseHandle(started.hThread);
        process_ = started.hProcess;
        processId_ = started.dwProcessId;
        // The wizard's window, or a message box that comes instead.
        WaitFor([this] { return (window_ = Top(false)) != nullptr || Dialog() != nullptr; }, 120s);
        KnowControls();
    }
    // The wizard of a program that another one started, by its window.
    explicit Wizard(HWND window) : window_(window)
    {
        GetWindowThreadProcessId(window, &processId_);
        process_ = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION | PROCESS_TERMINATE, FALSE, processId_);
        KnowControls();
    }
    ~Wizard()
    {
        if (process_ == nullptr)
            return;
        if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT)
            TerminateProcess(process_, 1);
        CloseHandle(process_);
    }
    Wizard(const Wizard&) = delete;
    Wizard& operator=(const Wizard&) = delete;

    // A shown wizard window on the desktop, whichever program shows it.
    static HWND FindShown()
    {
        HWND found = FindWindowA(nullptr, "Orlisto - setup");
        return found != nullptr && IsWindowVisible(found) ? found : nullptr;
    }

    HWND window() const { return window_; }
    // The control first shown with this text; a shown one before a hidden
    // one ("Uninstall" is an action and, after "/u", the Next button).
    HWND Control(const std::string& firstText) const
    {
        const auto [first, last] = controls_.equal_range(firstText);
        for (auto it = first; it != last; ++it)
            if (IsWindowVisible(it->second))
                return it->second;
        return first == last ? nullptr : first->second;
    }
    // The page that shows this text.
    bool Shows(const std::string& text) const { return IsWindowVisible(Control(text)) != FALSE; }
    bool WaitForPage(const std::string& text, std::chrono::milliseconds timeout = 60s) const
    {
        return WaitFor([&] { return Shows(text) || Dialog() != nullptr; }, timeout) && Shows(text);
    }

    // A click in the middle of the control.
    void Press(const std::string& firstText) const
    {
        RECT rect;
        GetWindowRect(Control(firstText), &rect);
        Click({(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
    }
    // The window in front, so that the keyboard types into it.
    void BringToFront() const
    {
        SetForegroundWindow(window_);
        EXPECT_TRUE(WaitFor([this] { return GetForegroundWindow() == window_; }, 10s));
    }
    // The window that has the keyboard focus in the program.
    HWND Focus() const
    {
        GUITHREADINFO info{};
        info.cbSize = sizeof(info);
        GetGUIThreadInfo(GetWindowThreadProcessId(window_, nullptr), &info);
        return info.hwndFocus;
    }

    // A message box of the program, or nothing.
    HWND Dialog() const { return Top(true); }
    static std::string MessageText(HWND box)
    {
        std::string text;
        EnumChildWindows(box, TakeStaticText, reinterpret_cast<LPARAM>(&text));
        return text;
    }
    // Enter on the box in front: its OK button.
    static void AnswerOk(HWND box)
    {
        SetForegroundWindow(box);
        WaitFor([box] { return GetForegroundWindow() == box; }, 10s);
        PressKey(VK_RETURN);
    }

    // The client area as the screen shows it.
    Pixels ClientPixels() const
    {
        RECT client;
        GetClientRect(window_, &client);
        MapWindowPoints(window_, HWND_DESKTOP, reinterpret_cast<POINT*>(&client), 2);
        return Grab(client);
    }

    // A screenshot of the window and its message box. Unless the program is
    // busy on purpose, it is first let finish what it does and paint, and the
    // page must be drawn as the form lays it out.
    void Shoot(const std::string& name, bool busy = false) const
    {
        if (!busy) {
            DWORD_PTR result = 0;
            SendMessageTimeoutA(window_, WM_NULL, 0, 0, SMTO_BLOCK, 10000, &result);
            std::this_thread::sleep_for(100ms);
            ExpectPageDrawnToScale(name);
        }
        RECT area;
        GetWindowRect(window_, &area);
        if (HWND box = Dialog()) {
            RECT boxArea;
            GetWindowRect(box, &boxArea);
            UnionRect(&area, &area, &boxArea);
        }
        Screenshot(name, area);
    }

    // The client area is the form's at this DPI, every label shown holds its
    // whole text, and the pictures fill their frames: the background (its
    // film strip beside the pages), the faces of the shown buttons (beside
    // their captions and inside the focus rectangle) and the logos of the
    // prerequisites page.
    void ExpectPageDrawnToScale(const std::string& page) const
    {
        RECT client;
        GetClientRect(window_, &client);
        EXPECT_EQ(client.right, S(560)) << page;
        EXPECT_EQ(client.bottom, S(310)) << page;

        // The form's bold labels: the uninstall page's two and the destination on the ready page.
        const std::string bold[] = {"THIS IS YOUR LAST CHANCE TO CANCEL,", "Click Exit to abort uninstall.",
                                    Text(Control("DD"))};
        for (const auto& [first, label] : controls_) {
            if (ClassOf(label) != "Static" || !IsWindowVisible(label))
                continue;
            const std::string text = Text(label);
            RECT area;
            GetClientRect(label, &area);
            const int ink = InkWidth(text, std::find(std::begin(bold), std::end(bold), text) != std::end(bold));
            EXPECT_LE(ink, area.right) << page << ": \"" << text << "\" is cut short";
        }

        const Pixels shown = ClientPixels();
        ExpectPictureFills(shown, S(0, 0, 560, 310), kBackground, {2, 2, 148, 308}, page + ": background");
        for (const auto& [caption, left] : {std::pair{"Next >>", 400}, std::pair{"Exit", 480}})
            if (IsWindowVisible(Control(caption)))
                for (const RECT& part : {RECT{6, 6, 11, 22}, RECT{61, 6, 65, 22}})
                    ExpectPictureFills(shown, S(left, 277, 71, 28), kButtonFace, part, page + ": " + caption);
        if (Shows("Additional Software Required:"))
            for (const auto& [logo, left] : {std::pair{kDirectXLogo, 120}, std::pair{kBrowserLogo, 256}})
                ExpectPictureFills(shown, S(157 + left, 41 + 72, 78, 78), logo, {2, 2, 76, 76}, page + ": logo");
    }

    // The cursor that shows with the mouse at a point of the form's layout.
    HCURSOR CursorAt(int x, int y) const
    {
        POINT at{S(x), S(y)};
        ClientToScreen(window_, &at);
        MoveMouse(at);
        std::this_thread::sleep_for(300ms);
        CURSORINFO info{};
        info.cbSize = sizeof(info);
        GetCursorInfo(&info);
        return info.hCursor;
    }

    DWORD processId() const { return processId_; }
    bool launched() const { return process_ != nullptr; }
    bool started() const { return process_ != nullptr && window_ != nullptr; }
    // The program's end and its exit code; -1 when it does not end in time.
    int ExitCode(std::chrono::milliseconds timeout = 60s) const
    {
        if (WaitForSingleObject(process_, static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0)
            return -1;
        DWORD code = 0;
        GetExitCodeProcess(process_, &code);
        return static_cast<int>(code);
    }

private:
    // Every control exists from the start; they are known by their first texts.
    void KnowControls()
    {
        if (window_ == nullptr)
            return;
        EnumChildWindows(window_, KnowControl, reinterpret_cast<LPARAM>(this));
        std::this_thread::sleep_for(500ms);  // the first paint
    }
    // A shown top-level window of the program: a dialog or not.
    struct TopSearch {
        DWORD process;
        bool dialog;
        HWND found;
    };
    HWND Top(bool dialog) const
    {
        TopSearch search{processId_, dialog, nullptr};
        EnumWindows(FindTop, reinterpret_cast<LPARAM>(&search));
        return search.found;
    }
    static BOOL CALLBACK KnowControl(HWND child, LPARAM self)
    {
        reinterpret_cast<Wizard*>(self)->controls_.emplace(Text(child), child);
        return TRUE;
    }
    static BOOL CALLBACK FindTop(HWND window, LPARAM data)
    {
        auto* search = reinterpret_cast<TopSearch*>(data);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner == search->process && IsWindowVisible(window) && (ClassOf(window) == "#32770") == search->dialog) {
            search->found = window;
            return FALSE;
        }
        return TRUE;
    }
    static BOOL CALLBACK TakeStaticText(HWND child, LPARAM out)
    {
        if (ClassOf(child) == "Static" && !Text(child).empty())
            *reinterpret_cast<std::string*>(out) = Text(child);
        return TRUE;
    }

    HANDLE process_ = nullptr;
    DWORD processId_ = 0;
    HWND window_ = nullptr;
    std::multimap<std::string, HWND> controls_;
};

// Wine's list of installed programs, `uninstaller`, run with arguments; what
// it prints is read once it ends.
class Uninstaller {
public:
    explicit Uninstaller(const std::string& arguments)
    {
        SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
        HANDLE write = nullptr;
        CreatePipe(&read_, &write, &inherit, 0);
        SetHandleInformation(read_, HANDLE_FLAG_INHERIT, 0);
        char system[MAX_PATH] = "";
        GetSystemDirectoryA(system, sizeof(system));
        std::string commandLine = std::string(system) + "\\uninstaller.exe " + arguments;
        STARTUPINFOA startup{};
        startup.cb = sizeof(startup);
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = startup.hStdError = write;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        PROCESS_INFORMATION started{};
        if (CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr,
                           &startup, &started)) {
            CloseHandle(started.hThread);
            process_ = started.hProcess;
        }
        CloseHandle(write);
    }
    ~Uninstaller()
    {
        if (process_ != nullptr) {
            TerminateProcess(process_, 1);
            CloseHandle(process_);
        }
        CloseHandle(read_);
    }
    Uninstaller(const Uninstaller&) = delete;
    Uninstaller& operator=(const Uninstaller&) = delete;

    bool started() const { return process_ != nullptr; }
    // Everything it printed, once it has ended; nothing if it does not end in time.
    std::optional<std::string> Output(std::chrono::milliseconds timeout = 60s)
    {
        if (process_ == nullptr || WaitForSingleObject(process_, static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0)
            return std::nullopt;
        std::string output;
        char buffer[4096];
        DWORD read = 0;
        while (ReadFile(read_, buffer, sizeof(buffer), &read, nullptr) && read > 0)
            output.append(buffer, read);
        return output;
    }

private:
    HANDLE process_ = nullptr;
    HANDLE read_ = nullptr;
};

const char* const kWelcome = "Welcome to the Orlisto setup program.";
const char* const kLicence = "License agreement";
const char* const kPrerequisites = "Additional Software Required:";
const char* const kDestinationPage = "Destination directory";
const char* const kReady = "Destination directory is:";
const char* const kProgress = "Coping files...";
const char* const kFinished = "Setup has finished installing Orlisto";
const char* const kUninstall = "THIS IS YOUR LAST CHANCE TO CANCEL,";

// The window as the form lays it out at this DPI: caption, client size, a
// fixed frame with the system menu only, centred, and controls at their places.
void ExpectWindowAsLaidOut(const Wizard& wizard)
{
    EXPECT_EQ(ScreenDpi(), kDpi) << "the prefix's DPI did not take";
    HWND window = wizard.window();
    EXPECT_EQ(Text(window), "Orlisto - setup");
    const LONG style = GetWindowLongA(window, GWL_STYLE);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME));
    RECT frame;
    GetWindowRect(window, &frame);
    EXPECT_NEAR(frame.left + frame.right, GetSystemMetrics(SM_CXSCREEN), 1);
    EXPECT_NEAR(frame.top + frame.bottom, GetSystemMetrics(SM_CYSCREEN), 1);

    const struct {
        const char* text;
        int left, top, width, height;  // in the form's layout; 0: any size
    } places[] = {
        {"Next >>", 400, 277, 71, 28},
        {"Exit", 480, 277, 71, 28},
        {"Nov/27/2003  version 1.0.1", 161, 283, 0, 0},
        {kWelcome, 157 + 24, 41 + 56, 0, 0},
        {"C:\\Program Files\\Orlisto", 157 + 24, 41 + 96, 0, 21},
    };
    // A control on a page is placed in the page, both scaled: one pixel off by rounding.
    for (const auto& place : places) {
        RECT rect;
        GetWindowRect(wizard.Control(place.text), &rect);
        MapWindowPoints(HWND_DESKTOP, window, reinterpret_cast<POINT*>(&rect), 2);
        const RECT expected = S(place.left, place.top, place.width, place.height);
        EXPECT_NEAR(rect.left, expected.left, 1) << place.text;
        EXPECT_NEAR(rect.top, expected.top, 1) << place.text;
        if (place.width != 0) {
            EXPECT_NEAR(rect.right, expected.right, 1) << place.text;
        }
        if (place.height != 0) {
            EXPECT_NEAR(rect.bottom, expected.bottom, 1) << place.text;
        }
    }
}

// A second start of the program while one runs: a message box of its own
// says so, no window opens, and it ends with 0.
void ExpectASecondStartRefused(const std::string& screenshot)
{
    Wizard second(BuiltDistributionFile("setup.exe"), "");
    ASSERT_TRUE(second.launched());
    EXPECT_FALSE(second.started()) << "a second wizard opened";
    HWND box = second.Dialog();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(Wizard::MessageText(box), "The Orlisto setup program is already running.");
    EXPECT_EQ(Text(box), "Orlisto");
    RECT area;
    GetWindowRect(box, &area);
    std::this_thread::sleep_for(300ms);
    Screenshot(screenshot, area);
    Wizard::AnswerOk(box);
    EXPECT_EQ(second.ExitCode(), 0);
}

// The field's text replaced as the keyboard replaces it: all of it marked, then typed over.
void Retype(HWND field, const std::string& text)
{
    PressKey(VK_END);
    PressKey(VK_HOME, true);
    PressKey(VK_DELETE);
    TypeText(text);
    EXPECT_TRUE(WaitFor([&] { return Text(field) == text; }, 10s)) << Text(field);
}

TEST(ClickThrough, InstallThenUninstallWithTheMouse)
{
    const std::string destination = "C:\\Orlisto Click";
    ASSERT_FALSE(Exists(destination)) << "left over from an earlier run";
    {
        Wizard wizard(BuiltDistributionFile("setup.exe"), "");
        ASSERT_TRUE(wizard.started());
        HWND next = wizard.Control("Next >>");
        ASSERT_NE(next, nullptr);
        ASSERT_TRUE(wizard.Shows(kWelcome));
        ExpectWindowAsLaidOut(wizard);
        wizard.Shoot("1-welcome");

        wizard.Press("Next >>");
        ASSERT_TRUE(wizard.WaitForPage("Install"));  // the action page's first item
        wizard.Press("Install");
        wizard.Shoot("2-action");

        wizard.Press("Next >>");
        ASSERT_TRUE(wizard.WaitForPage(kLicence));
        EXPECT_TRUE(WaitFor([&] { return Text(next) == "Agree"; }, 10s));
        wizard.Shoot("3-licence");

        wizard.Press("Next >>");
        ASSERT_TRUE(wizard.WaitForPage(kPrerequisites));
        EXPECT_TRUE(WaitFor([&] { return Text(next) == "Next"; }, 10s));
        // The logos take the hand cursor; the page around them does not.
        // The program sets the cursor when it gets to the pointer's move, which
        // a busy machine delays: each check waits for the cursor to change.
        const HCURSOR overPage = wizard.CursorAt(157 + 200, 41 + 200);
        const auto cursorBecomes = [&](int x, int y, const std::function<bool(HCURSOR)>& wanted) {
            return WaitFor([&] { return wanted(wizard.CursorAt(x, y)); }, 10s);
        };
        EXPECT_TRUE(cursorBecomes(157 + 120 + 39, 41 + 72 + 39, [&](HCURSOR c) { return c != overPage; }));
        const HCURSOR overLogo = wizard.CursorAt(157 + 120 + 39, 41 + 72 + 39);
        EXPECT_TRUE(cursorBecomes(157 + 200, 41 + 200, [&](HCURSOR c) { return c == overPage; }));
        EXPECT_TRUE(cursorBecomes(157 + 256 + 39, 41 + 72 + 39, [&](HCURSOR c) { return c == overLogo; }));
        EXPECT_TRUE(cursorBecomes(157 + 200, 41 + 200, [&](HCURSOR c) { return c == overPage; }));
        wizard.Shoot("4-prerequisites");

        wizard.Press("Next >>");
        ASSERT_TRUE(wizard.WaitForPage(kDestinationPage));
        HWND path = wizard.Control("C:\\Program Files\\Orlisto");
        ASSERT_NE(path, nullptr);
        wizard.Shoot("5-destination");

        // An empty destination is refused with a message; the page stays.
        wizard.Press("C:\\Program Files\\Orlisto");
        Retype(path, "");
        wizard.Press("Next >>");
        HWND box = nullptr;
        ASSERT_TRUE(WaitFor([&] { return (box = wizard.Dialog()) != nullptr; }));
        EXPECT_EQ(Wizard::MessageText(box), "Please select destination directory.");
        wizard.Shoot("5-destination-empty", true);
        Wizard::AnswerOk(box);
        ASSERT_TRUE(WaitFor([&] { return wizard.Dialog() == nullptr; }));
        EXPECT_TRUE(wizard.Shows(kDestinationPage));

        // The browse button opens the shell's folder browser at the typed
        // folder; choosing it puts the folder's path into the field.
        wizard.Press("C:\\Program Files\\Orlisto");
        Retype(path, "C:\\windows");
        wizard.Press("...");
        ASSERT_TRUE(WaitFor([&] { return (box = wizard.Dialog()) != nullptr; }));
        std::this_thread::sleep_for(500ms);  // the folder tree filled in
        wizard.Shoot("5-destination-browse", true);
        Wizard::AnswerOk(box);
        ASSERT_TRUE(WaitFor([&] { return wizard.Dialog() == nullptr; }));
        std::string chosen = Text(path);
        CharLowerA(chosen.data());
        EXPECT_EQ(chosen, "c:\\windows");

        wizard.Press("C:\\Program Files\\Orlisto");
        Retype(path, destination);
        wizard.Shoot("5-destination-typed");
        wizard.Press("Next >>");
        ASSERT_TRUE(wizard.WaitForPage(kReady));
        EXPECT_EQ(Text(wizard.Control("DD")), destination);
        wizard.Shoot("6-ready");

        // The install runs inside the click; the progress page shows meanwhile,
        // and a second start of the program then is refused.
        wizard.Press("Next >>");
        bool progressSeen = false;
        ASSERT_TRUE(WaitFor(
            [&] {
                if (!progressSeen && wizard.Shows(kProgress)) {
                    progressSeen = true;
                    std::this_thread::sleep_for(100ms);
                    wizard.Shoot("7-progress", true);
                    ExpectASecondStartRefused("7-progress-second-start");
                }
                return wizard.Shows(kFinished) || wizard.Dialog() != nullptr;
            },
            300s));
        if (HWND failure = wizard.Dialog())
            FAIL() << "the install showed: " << Wizard::MessageText(failure);
        EXPECT_TRUE(progressSeen);
        EXPECT_FALSE(IsWindowVisible(next));
        wizard.Shoot("8-finished");

        // Exit is the only button left: Enter presses it.
        wizard.BringToFront();
        PressKey(VK_RETURN);
        EXPECT_EQ(wizard.ExitCode(), 0);
    }

    const std::string installed = destination + "\\";
    for (const char* name : {"setup.exe", "orlinst.ilb", "UnzDll.dll", "orlisto.cfg", "plugin\\orlfilter2.ax"})
        EXPECT_TRUE(Exists(installed + name)) << name;
    EXPECT_TRUE(Exists(ProgramsFolder() + "\\Orlisto\\Uninstall.lnk"));
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, ".orl"));

    {
        // Orlisto is still running: the uninstall asks to close it first and
        // keeps everything; once it is closed, the same button uninstalls.
        // Started as the Uninstall shortcut starts it: in the installation directory.
        auto orlisto = std::make_unique<Process>(installed + "orlisto.exe");
        Wizard wizard(installed + "setup.exe", "/u", installed);
        ASSERT_TRUE(wizard.started());
        ASSERT_TRUE(wizard.Shows(kUninstall));
        EXPECT_EQ(Text(wizard.Control("Uninstall")), "Uninstall");
        wizard.Shoot("9-uninstall");
        wizard.Press("Uninstall");
        HWND box = nullptr;
        ASSERT_TRUE(WaitFor([&] { return (box = wizard.Dialog()) != nullptr; }));
        EXPECT_EQ(Wizard::MessageText(box), "Orlisto is running. Please close Orlisto, then click Uninstall again.");
        wizard.Shoot("9-uninstall-orlisto-running", true);
        Wizard::AnswerOk(box);
        ASSERT_TRUE(WaitFor([&] { return wizard.Dialog() == nullptr; }));
        // Still the uninstall page once the box has gone (Wine may take a moment to show it again).
        EXPECT_TRUE(wizard.WaitForPage(kUninstall, 10s));
        EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(wizard.Control("Uninstall")) != FALSE; }));
        for (const char* name : {"orlisto.exe", "orlisto.cfg", "plugin\\orlfilter2.ax"})
            EXPECT_TRUE(Exists(installed + name)) << name;
        EXPECT_TRUE(Exists(ProgramsFolder() + "\\Orlisto\\Uninstall.lnk"));
        EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, ".orl"));

        // Closed, and its program let go by the system.
        orlisto.reset();
        ASSERT_TRUE(WaitFor([&] { return Writable(installed + "orlisto.exe"); }));
        wizard.Press("Uninstall");
        EXPECT_EQ(wizard.ExitCode(), 0);
        if (HWND left = wizard.Dialog())
            ADD_FAILURE() << "the uninstall showed: " << Wizard::MessageText(left);
    }

    // The self-removal script takes the program and its folder after it ends.
    EXPECT_TRUE(WaitFor([&] { return !Exists(destination); }, 60s)) << "the destination is still there";
    EXPECT_FALSE(Exists(ProgramsFolder() + "\\Orlisto"));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, ".orl"));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "Orlisto.Project"));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
}

// How many pixels of the line a focus rectangle draws along the top of a
// button's face (S(4) in) differ between two pictures of the button.
int ChangedOnFocusLine(const Pixels& before, const Pixels& after)
{
    int changed = 0;
    for (int x = S(6); x < after.width - S(6); ++x)
        changed += after.At(x, S(4)) != before.At(x, S(4)) ? 1 : 0;
    return changed;
}

Pixels ButtonFace(HWND button)
{
    RECT face;
    GetWindowRect(button, &face);
    return Grab(face);
}

// The focus in the order of the page from top to bottom, around and around;
// the focused button shows its focus rectangle.
void ExpectTabOrder(const Wizard& wizard, const std::vector<HWND>& order, HWND button)
{
    const Pixels unfocused = ButtonFace(button);
    std::vector<HWND> seen;
    for (size_t i = 0; i <= order.size(); ++i) {
        PressKey(VK_TAB);
        WaitFor([&] { return wizard.Focus() != (seen.empty() ? nullptr : seen.back()); }, 5s);
        seen.push_back(wizard.Focus());
        if (seen.back() == button) {
            std::this_thread::sleep_for(200ms);
            const Pixels focused = ButtonFace(button);
            EXPECT_GE(ChangedOnFocusLine(unfocused, focused), (focused.width - S(12)) / 3)
                << "no focus rectangle on the focused button";
        }
    }
    // Wherever the focus was before, from the first control on it goes in order.
    const auto first = std::find(seen.begin(), seen.end(), order.front());
    ASSERT_NE(first, seen.end());
    std::vector<HWND> cycle(first, seen.end());
    cycle.insert(cycle.end(), seen.begin(), first);
    cycle.resize(order.size());
    EXPECT_EQ(cycle, order);
}

TEST(ClickThrough, InstallWithTheKeyboardThenUninstallFromTheInstalledPrograms)
{
    const std::string destination = "C:\\Orlisto Keys";
    ASSERT_FALSE(Exists(destination)) << "left over from an earlier run";
    {
        // Enter presses the focused button, here Exit rather than Next.
        Wizard wizard(BuiltDistributionFile("setup.exe"), "");
        ASSERT_TRUE(wizard.started());
        wizard.BringToFront();
        HWND exit = wizard.Control("Exit");
        for (int tabs = 0; tabs < 3 && wizard.Focus() != exit; ++tabs) {
            PressKey(VK_TAB);
            WaitFor([&] { return wizard.Focus() == exit; }, 2s);
        }
        ASSERT_EQ(wizard.Focus(), exit);
        PressKey(VK_RETURN);
        EXPECT_EQ(wizard.ExitCode(), 0);
    }
    {
        Wizard wizard(BuiltDistributionFile("setup.exe"), "");
        ASSERT_TRUE(wizard.started());
        ExpectWindowAsLaidOut(wizard);
        wizard.BringToFront();
        wizard.Shoot("1-welcome");
        const struct {
            const char* page;
            const char* screenshot;
        } pages[] = {{"Install", "2-action"}, {kLicence, "3-licence"}, {kPrerequisites, "4-prerequisites"},
                     {kDestinationPage, "5-destination"}};
        for (const auto& page : pages) {
            PressKey(VK_RETURN);
            ASSERT_TRUE(wizard.WaitForPage(page.page)) << page.page;
            wizard.Shoot(page.screenshot);
        }

        // Tab goes down the page: the field, its browse button, Next, Exit.
        HWND path = wizard.Control("C:\\Program Files\\Orlisto");
        ExpectTabOrder(wizard, {path, wizard.Control("..."), wizard.Control("Next >>"), wizard.Control("Exit")},
                       wizard.Control("Next >>"));
        wizard.Shoot("5-destination-focus");
        while (wizard.Focus() != path)
            PressKey(VK_TAB);
        Retype(path, destination);
        PressKey(VK_RETURN);
        ASSERT_TRUE(wizard.WaitForPage(kReady));
        wizard.Shoot("6-ready");

        PressKey(VK_RETURN);
        ASSERT_TRUE(WaitFor([&] { return wizard.Shows(kFinished) || wizard.Dialog() != nullptr; }, 300s));
        if (HWND failure = wizard.Dialog())
            FAIL() << "the install showed: " << Wizard::MessageText(failure);
        wizard.Shoot("8-finished");
        PressKey(VK_ESCAPE);
        EXPECT_EQ(wizard.ExitCode(), 0);
    }

    // The system's list of installed programs has it, and removes it by
    // starting its uninstall page.
    EXPECT_EQ(RegistryText(HKEY_LOCAL_MACHINE, kUninstallKey, "UninstallString"),
              "\"" + destination + "\\setup.exe\" /u");
    Uninstaller list("--list");
    ASSERT_TRUE(list.started());
    const std::optional<std::string> listed = list.Output();
    ASSERT_TRUE(listed.has_value());
    std::cout << "uninstaller --list printed:\n" << *listed << std::endl;
    EXPECT_NE(listed->find("Orlisto"), std::string::npos);

    Uninstaller remove("--remove Orlisto");
    ASSERT_TRUE(remove.started());
    HWND shown = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (shown = Wizard::FindShown()) != nullptr; }, 120s));
    {
        Wizard wizard(shown);
        ASSERT_TRUE(wizard.WaitForPage(kUninstall));
        wizard.BringToFront();
        wizard.Shoot("9-uninstall");
        PressKey(VK_RETURN);
        EXPECT_EQ(wizard.ExitCode(), 0);
    }
    const std::optional<std::string> removed = remove.Output();
    ASSERT_TRUE(removed.has_value()) << "uninstaller --remove did not end with the uninstall";
    std::cout << "uninstaller --remove Orlisto printed:\n" << *removed << std::endl;
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
    EXPECT_TRUE(WaitFor([&] { return !Exists(destination); }, 60s)) << "the destination is still there";
    Uninstaller after("--list");
    const std::optional<std::string> listedAfter = after.Output();
    ASSERT_TRUE(listedAfter.has_value());
    EXPECT_EQ(listedAfter->find("Orlisto"), std::string::npos) << *listedAfter;
}

// Install pressed twice at once, by two Enters (a bouncing key) and by a
// double click on the button: one install runs to the finished page, whole,
// and nothing asks whether to stop it.
TEST(ClickThrough, InstallPressedTwiceAtOnceInstallsOnce)
{
    for (const bool keys : {true, false}) {
        const std::string destination = keys ? "C:\\Orlisto Twice Keys" : "C:\\Orlisto Twice Click";
        SCOPED_TRACE(destination);
        ASSERT_FALSE(Exists(destination)) << "left over from an earlier run";
        {
            Wizard wizard(BuiltDistributionFile("setup.exe"), "");
            ASSERT_TRUE(wizard.started());
            wizard.BringToFront();
            for (const char* page : {"Install", kLicence, kPrerequisites, kDestinationPage}) {
                PressKey(VK_RETURN);
                ASSERT_TRUE(wizard.WaitForPage(page)) << page;
            }
            HWND path = wizard.Control("C:\\Program Files\\Orlisto");
            while (wizard.Focus() != path)
                PressKey(VK_TAB);
            Retype(path, destination);
            PressKey(VK_RETURN);
            ASSERT_TRUE(wizard.WaitForPage(kReady));

            if (keys) {
                PressKey(VK_RETURN);
                PressKey(VK_RETURN);
            } else {
                wizard.Press("Next >>");
                wizard.Press("Next >>");
            }
            ASSERT_TRUE(WaitFor([&] { return wizard.Shows(kFinished) || wizard.Dialog() != nullptr; }, 300s));
            if (HWND box = wizard.Dialog())
                FAIL() << "the wizard showed: " << Wizard::MessageText(box);
            wizard.Shoot(std::string("twice-") + (keys ? "keys" : "click") + "-finished");
            const std::string installed = destination + "\\";
            for (const char* name :
                 {"license.txt", "readme.txt", "release.txt", "plugin\\orlfilter2.ax", "plugin\\wavdest.ax",
                  "plugin\\picture01.bmp", "orlisto.exe", "orlisto.cfg", "setup.exe", "orlinst.ilb", "UnzDll.dll"})
                EXPECT_TRUE(Exists(installed + name)) << name;
            EXPECT_FALSE(Exists(installed + "xxx.tmp"));
            wizard.BringToFront();
            PressKey(VK_ESCAPE);
            EXPECT_EQ(wizard.ExitCode(), 0);
        }
        {
            // Started as the Uninstall shortcut starts it, it leaves nothing.
            Wizard wizard(destination + "\\setup.exe", "/u", destination + "\\");
            ASSERT_TRUE(wizard.started());
            ASSERT_TRUE(wizard.Shows(kUninstall));
            wizard.Press("Uninstall");
            EXPECT_EQ(wizard.ExitCode(), 0);
        }
        EXPECT_TRUE(WaitFor([&] { return !Exists(destination); }, 60s)) << "the destination is still there";
    }
}

// Moved to a monitor of another DPI, the window scales itself anew: the
// system tells it the new DPI and the place it suggests (a rectangle in the
// program's memory), as Windows does; one screen cannot show it for real.
TEST(ClickThrough, MovedToAMonitorOfAnotherDpiTheWindowScalesAnew)
{
    Wizard wizard(BuiltDistributionFile("setup.exe"), "");
    ASSERT_TRUE(wizard.started());
    const int other = kDpi == 96 ? 144 : 96;
    const RECT suggested{20, 30, 20 + MulDiv(560, other, 96), 30 + MulDiv(310, other, 96)};
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, wizard.processId());
    ASSERT_NE(process, nullptr);
    void* place = VirtualAllocEx(process, nullptr, sizeof(suggested), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    ASSERT_NE(place, nullptr);
    ASSERT_TRUE(WriteProcessMemory(process, place, &suggested, sizeof(suggested), nullptr));
    DWORD_PTR result = 0;
    SendMessageTimeoutA(wizard.window(), WM_DPICHANGED, MAKEWPARAM(other, other), reinterpret_cast<LPARAM>(place),
                        SMTO_BLOCK, 10000, &result);
    CloseHandle(process);

    shownDpi = other;
    RECT frame;
    GetWindowRect(wizard.window(), &frame);
    EXPECT_EQ(frame.left, suggested.left);
    EXPECT_EQ(frame.top, suggested.top);
    RECT next;
    GetWindowRect(wizard.Control("Next >>"), &next);
    MapWindowPoints(HWND_DESKTOP, wizard.window(), reinterpret_cast<POINT*>(&next), 2);
    const RECT expected = S(400, 277, 71, 28);
    EXPECT_TRUE(EqualRect(&next, &expected)) << next.left << "," << next.top << " " << next.right << ","
                                             << next.bottom;
    wizard.Shoot("1-welcome-at-" + std::to_string(other) + "-dpi");
    shownDpi = kDpi;

    wizard.BringToFront();
    PressKey(VK_ESCAPE);
    EXPECT_EQ(wizard.ExitCode(), 0);
}

// The distribution with a product file of 64 MB, whose install takes a while,
// in a folder of its own; gone with the object.
class LargeDistribution {
public:
    const std::string folder = "C:\\orlisto-large";
    LargeDistribution()
    {
        CreateDirectoryA(folder.c_str(), nullptr);
        for (const char* name : {"setup.exe", "UnzDll.dll"})
            EXPECT_TRUE(CopyFileA(BuiltDistributionFile(name).c_str(), (folder + "\\" + name).c_str(), FALSE));
        std::ofstream(folder + "\\orlinst.ilb", std::ios::binary) << SampleArchiveWithALargeFile(64 << 20).bytes;
    }
    ~LargeDistribution()
    {
        for (const char* name : {"setup.exe", "UnzDll.dll", "orlinst.ilb"})
            DeleteFileA((folder + "\\" + name).c_str());
        RemoveDirectoryA(folder.c_str());
    }

    // Its wizard started and walked with the keyboard into the install.
    void StartInstall(Wizard& wizard) const
    {
        ASSERT_TRUE(wizard.started());
        wizard.BringToFront();
        for (const char* page : {"Install", kLicence, kPrerequisites, kDestinationPage, kReady}) {
            PressKey(VK_RETURN);
            ASSERT_TRUE(wizard.WaitForPage(page)) << page;
        }
        PressKey(VK_RETURN);
        ASSERT_TRUE(wizard.WaitForPage(kProgress));
    }
};

// Nothing of an install is left on the machine.
void ExpectNoInstall(const std::string& destination)
{
    EXPECT_FALSE(Exists(destination));
    EXPECT_FALSE(Exists(ProgramsFolder() + "\\Orlisto"));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, ".orl"));
}

// A large install: all through it the window answers the system within a
// second; Esc asks whether to stop it and No goes on; the session's end is
// then held while the install is taken back, and the machine is as it was.
TEST(ClickThrough, ALargeInstallAnswersTheKeyboardAndHoldsTheSessionsEnd)
{
    const std::string destination = "C:\\Program Files\\Orlisto";
    ASSERT_FALSE(Exists(destination)) << "left over from an earlier run";
    const LargeDistribution large;
    {
        Wizard wizard(large.folder + "\\setup.exe", "");
        ASSERT_NO_FATAL_FAILURE(large.StartInstall(wizard));
        // The system asks the window as it does to tell a hung one.
        int answers = 0;
        const auto answersForAWhile = [&] {
            for (int i = 0; i < 10; ++i) {
                DWORD_PTR result = 0;
                ASSERT_NE(SendMessageTimeoutW(wizard.window(), WM_NULL, 0, 0, SMTO_NORMAL, 1000, &result), 0)
                    << "no answer within a second, after " << answers << " answers";
                ++answers;
                std::this_thread::sleep_for(20ms);
            }
        };
        ASSERT_NO_FATAL_FAILURE(answersForAWhile());
        PressKey(VK_ESCAPE);
        HWND question = nullptr;
        ASSERT_TRUE(WaitFor([&] { return (question = wizard.Dialog()) != nullptr; }, 10s));
        EXPECT_EQ(Wizard::MessageText(question),
                  "Do you want to stop the install? Setup then takes back everything it has done so far, and the "
                  "computer is as it was before.");
        RECT area;
        GetWindowRect(question, &area);
        Screenshot("7-stop-question", area);
        SetForegroundWindow(question);
        WaitFor([question] { return GetForegroundWindow() == question; }, 10s);
        PressKey('N');
        ASSERT_TRUE(WaitFor([&] { return wizard.Dialog() == nullptr; }, 10s));
        ASSERT_NO_FATAL_FAILURE(answersForAWhile());
        ASSERT_TRUE(wizard.Shows(kProgress)) << "the install ended before the session's end came";

        DWORD_PTR endsSession = TRUE;
        ASSERT_NE(SendMessageTimeoutW(wizard.window(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 5000,
                                      &endsSession),
                  0);
        EXPECT_EQ(endsSession, static_cast<DWORD_PTR>(FALSE)) << "the session's end was not held";
        EXPECT_EQ(wizard.ExitCode(), 0);
    }
    ExpectNoInstall(destination);
}

// A large install ended by the task manager: the next start of the setup
// program takes it back and says so, before its window opens.
TEST(ClickThrough, ALargeInstallKilledIsTakenBackByTheNextStartWithTheKeyboard)
{
    const std::string destination = "C:\\Program Files\\Orlisto";
    ASSERT_FALSE(Exists(destination)) << "left over from an earlier run";
    const LargeDistribution large;
    {
        Wizard wizard(large.folder + "\\setup.exe", "");
        ASSERT_NO_FATAL_FAILURE(large.StartInstall(wizard));
        ASSERT_TRUE(WaitFor([&] { return Exists(destination + "\\plugin"); }, 60s));
        ASSERT_TRUE(wizard.Shows(kProgress)) << "the install ended before it was killed";
        // Ended as the task manager ends a program.
        HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, wizard.processId());
        ASSERT_NE(process, nullptr);
        TerminateProcess(process, 1);
        WaitForSingleObject(process, 10000);
        CloseHandle(process);
    }
    ASSERT_TRUE(Exists(destination));

    Wizard next(large.folder + "\\setup.exe", "");
    ASSERT_TRUE(next.launched());
    HWND box = next.Dialog();
    ASSERT_NE(box, nullptr) << "the next start said nothing";
    EXPECT_EQ(Wizard::MessageText(box),
              "The last install of Orlisto was stopped before it had finished. Setup has now taken back "
              "everything that install had done.");
    ExpectNoInstall(destination);
    Wizard::AnswerOk(box);
    HWND shown = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (shown = Wizard::FindShown()) != nullptr; }, 60s));
    SetForegroundWindow(shown);
    WaitFor([shown] { return GetForegroundWindow() == shown; }, 10s);
    PressKey(VK_ESCAPE);
    EXPECT_EQ(next.ExitCode(), 0);
}

TEST(ClickThrough, WithoutItsArchiveTheProgramSaysSoAndEnds)
{
    const std::string alone = "C:\\orlisto-alone";
    CreateDirectoryA(alone.c_str(), nullptr);
    ASSERT_TRUE(CopyFileA(BuiltDistributionFile("setup.exe").c_str(), (alone + "\\setup.exe").c_str(), FALSE));
    // Started from its folder, as Explorer starts it, beside a file of the user's.
    const std::string usersFile = alone + "\\notes.txt";
    std::ofstream(usersFile) << "the user's own";
    Wizard wizard(alone + "\\setup.exe", "", alone);
    ASSERT_TRUE(wizard.launched());
    EXPECT_FALSE(wizard.started()) << "the wizard opened without its archive";
    HWND box = wizard.Dialog();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(Wizard::MessageText(box), "INTERNAL ERROR E00");
    EXPECT_EQ(Text(box), "Orlisto");  // the application title: the window does not exist yet
    RECT area;
    GetWindowRect(box, &area);
    std::this_thread::sleep_for(300ms);
    Screenshot("0-archive-missing", area);
    Wizard::AnswerOk(box);
    EXPECT_EQ(wizard.ExitCode(), 0);
    EXPECT_FALSE(Exists(ProgramsFolder() + "\\Orlisto"));
    EXPECT_TRUE(Exists(usersFile)) << "the program deleted a file of its current folder";
    EXPECT_TRUE(Exists(alone + "\\setup.exe"));
    DeleteFileA(usersFile.c_str());
    DeleteFileA((alone + "\\setup.exe").c_str());
    RemoveDirectoryA(alone.c_str());
}

}  // namespace
