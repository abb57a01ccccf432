// The shipped setup.exe driven as a user drives it: the wizard's window is
// found on the desktop, its buttons pressed, a destination typed, the message
// boxes answered. It installs into this Wine prefix; the installed copy is then
// started with "/u" and uninstalls, first while the installed Orlisto runs,
// and the product must be gone. A second start meanwhile is refused. A picture of
// every page is kept in the screenshot folder.
#include "support/Distribution.h"
#include "support/Process.h"

#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

const char* const kDestination = "C:\\Orlisto Click";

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

bool ClassesKeyExists(const char* key)
{
    HKEY handle = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key, 0, KEY_QUERY_VALUE, &handle) != ERROR_SUCCESS)
        return false;
    RegCloseKey(handle);
    return true;
}

std::string ProgramsFolder()
{
    char path[MAX_PATH] = "";
    SHGetSpecialFolderPathA(nullptr, path, CSIDL_PROGRAMS, FALSE);
    return path;
}

// A PNG file of 8-bit RGB rows, each row led by filter 0.
void WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rows)
{
    auto chunk = [](std::string& out, const char* kind, const std::string& body) {
        auto be32 = [&out](uint32_t v) {
            for (int shift = 24; shift >= 0; shift -= 8)
                out.push_back(static_cast<char>((v >> shift) & 0xFF));
        };
        be32(static_cast<uint32_t>(body.size()));
        const std::string typed = std::string(kind, 4) + body;
        out += typed;
        be32(static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()))));
    };
    std::string header;
    for (int value : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            header.push_back(static_cast<char>((value >> shift) & 0xFF));
    header += std::string("\x08\x02\x00\x00\x00", 5);
    uLongf size = compressBound(static_cast<uLong>(rows.size()));
    std::string packed(size, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &size, rows.data(), static_cast<uLong>(rows.size()));
    packed.resize(size);
    std::string file = "\x89PNG\r\n\x1a\n";
    chunk(file, "IHDR", header);
    chunk(file, "IDAT", packed);
    chunk(file, "IEND", "");
    std::ofstream(path, std::ios::binary) << file;
}

// What the screen shows in a rectangle, as the user sees it, into the
// folder that ORLISTO_SCREENSHOTS names.
void Screenshot(const std::string& name, RECT area)
{
    const char* folder = std::getenv("ORLISTO_SCREENSHOTS");
    if (folder == nullptr || *folder == '\0')
        return;
    const int width = area.right - area.left, height = area.bottom - area.top;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = SelectObject(dc, bitmap);
    BitBlt(dc, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
    SelectObject(dc, old);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    std::vector<uint8_t> rows;
    for (int y = 0; y < height; ++y) {
        rows.push_back(0);
        for (int x = 0; x < width; ++x) {
            const uint8_t* bgr = &pixels[(static_cast<size_t>(y) * width + x) * 4];
            rows.insert(rows.end(), {bgr[2], bgr[1], bgr[0]});
        }
    }
    WritePng(std::string(folder) + "\\" + name + ".png", width, height, rows);
}

// How far a text's ink reaches, drawn from x = 0 in the form's font ("MS Sans
// Serif", 8 points): its advance, or more where a glyph reaches past it.
int InkWidth(const std::string& text, bool bold)
{
    constexpr int kStart = 16, kWidth = 1024, kHeight = 32;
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
    HFONT font = CreateFontA(-11, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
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

// One run of setup.exe and its window, seen from outside.
class Wizard {
public:
    // Starts the program in a working folder, as a shortcut or Explorer does.
    Wizard(const std::string& program, const std::string& arguments, const std::string& workingFolder = "C:\\")
    {
        std::string commandLine = "\"" + program + "\"" + (arguments.empty() ? "" : " " + arguments);
        STARTUPINFOA startup{};
        startup.cb = sizeof(startup);
        started_ = CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                  workingFolder.c_str(), &startup, &process_);
        if (!started_)
            return;
        // The wizard's window, or a message box that comes instead.
        WaitFor([this] { return (window_ = Top(false)) != nullptr || Dialog() != nullptr; }, 120s);
        if (window_ == nullptr)
            return;
        // Every control exists from the start; they are known by their first texts.
        EnumChildWindows(window_, KnowControl, reinterpret_cast<LPARAM>(this));
        std::this_thread::sleep_for(500ms);  // the first paint
    }
    ~Wizard()
    {
        if (!started_)
            return;
        if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT)
            TerminateProcess(process_.hProcess, 1);
        CloseHandle(process_.hProcess);
        CloseHandle(process_.hThread);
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

    void Press(const std::string& firstText) const { PostMessageA(Control(firstText), BM_CLICK, 0, 0); }
    void Type(HWND edit, const std::string& text) const
    {
        for (char c : text)
            PostMessageA(edit, WM_CHAR, static_cast<unsigned char>(c), 1);
    }

    // A message box of the program, or nothing.
    HWND Dialog() const { return Top(true); }
    static std::string MessageText(HWND box)
    {
        std::string text;
        EnumChildWindows(box, TakeStaticText, reinterpret_cast<LPARAM>(&text));
        return text;
    }
    static void AnswerOk(HWND box) { PostMessageA(box, WM_COMMAND, IDOK, 0); }

    // A screenshot of the window and its message box. Unless the program is
    // busy on purpose, it is first let finish what it does and paint, and
    // every label shown must hold its whole text.
    void Shoot(const std::string& name, bool busy = false) const
    {
        if (!busy) {
            DWORD_PTR result = 0;
            SendMessageTimeoutA(window_, WM_NULL, 0, 0, SMTO_BLOCK, 10000, &result);
            std::this_thread::sleep_for(100ms);
            ExpectLabelsHoldTheirTexts(name);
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

    // The labels are the window's static controls; the form's bold ones are
    // the uninstall page's two and the destination on the ready page.
    void ExpectLabelsHoldTheirTexts(const std::string& page) const
    {
        const std::string bold[] = {"THIS IS YOUR LAST CHANCE TO CANCEL,", "Click Exit to abort uninstall.",
                                    Text(Control("DD"))};
        for (const auto& [first, label] : controls_) {
            if (ClassOf(label) != "Static" || !IsWindowVisible(label))
                continue;
            const std::string text = Text(label);
            RECT client;
            GetClientRect(label, &client);
            const int ink = InkWidth(text, std::find(std::begin(bold), std::end(bold), text) != std::end(bold));
            EXPECT_LE(ink, client.right) << page << ": \"" << text << "\" is cut short";
        }
    }

    // The cursor that shows with the mouse at a point of the window's client area.
    HCURSOR CursorAt(int x, int y) const
    {
        POINT at{x, y};
        ClientToScreen(window_, &at);
        SetCursorPos(at.x, at.y);
        std::this_thread::sleep_for(300ms);
        CURSORINFO info{};
        info.cbSize = sizeof(info);
        GetCursorInfo(&info);
        return info.hCursor;
    }

    bool launched() const { return started_; }
    bool started() const { return started_ && window_ != nullptr; }
    // The program's end and its exit code; -1 when it does not end in time.
    int ExitCode(std::chrono::milliseconds timeout = 60s) const
    {
        if (WaitForSingleObject(process_.hProcess, static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0)
            return -1;
        DWORD code = 0;
        GetExitCodeProcess(process_.hProcess, &code);
        return static_cast<int>(code);
    }

private:
    // A shown top-level window of the program: a dialog or not.
    struct TopSearch {
        DWORD process;
        bool dialog;
        HWND found;
    };
    HWND Top(bool dialog) const
    {
        TopSearch search{process_.dwProcessId, dialog, nullptr};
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

    bool started_ = false;
    PROCESS_INFORMATION process_{};
    HWND window_ = nullptr;
    std::multimap<std::string, HWND> controls_;
};

const char* const kWelcome = "Welcome to the Orlisto setup program.";
const char* const kLicence = "License agreement";
const char* const kPrerequisites = "Additional Software Required:";
const char* const kDestinationPage = "Destination directory";
const char* const kReady = "Destination directory is:";
const char* const kProgress = "Coping files...";
const char* const kFinished = "Setup has finished installing Orlisto";
const char* const kUninstall = "THIS IS YOUR LAST CHANCE TO CANCEL,";

// The window as the form lays it out: caption, client size, a fixed frame
// with the system menu only, centred, and controls at their places.
void ExpectWindowAsLaidOut(const Wizard& wizard)
{
    HWND window = wizard.window();
    EXPECT_EQ(Text(window), "Orlisto - setup");
    RECT client;
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 560);
    EXPECT_EQ(client.bottom, 310);
    const LONG style = GetWindowLongA(window, GWL_STYLE);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME));
    RECT frame;
    GetWindowRect(window, &frame);
    EXPECT_NEAR(frame.left + frame.right, GetSystemMetrics(SM_CXSCREEN), 1);
    EXPECT_NEAR(frame.top + frame.bottom, GetSystemMetrics(SM_CYSCREEN), 1);

    const struct {
        const char* text;
        int left, top, width, height;  // in the window's client area; 0: any size
    } places[] = {
        {"Next >>", 400, 277, 71, 28},
        {"Exit", 480, 277, 71, 28},
        {"Nov/27/2003  version 1.0.1", 161, 283, 0, 0},
        {kWelcome, 157 + 24, 41 + 56, 0, 0},
        {"C:\\Program Files\\Orlisto", 157 + 24, 41 + 96, 0, 21},
    };
    for (const auto& place : places) {
        RECT rect;
        GetWindowRect(wizard.Control(place.text), &rect);
        MapWindowPoints(HWND_DESKTOP, window, reinterpret_cast<POINT*>(&rect), 2);
        EXPECT_EQ(rect.left, place.left) << place.text;
        EXPECT_EQ(rect.top, place.top) << place.text;
        if (place.width != 0) {
            EXPECT_EQ(rect.right - rect.left, place.width) << place.text;
        }
        if (place.height != 0) {
            EXPECT_EQ(rect.bottom - rect.top, place.height) << place.text;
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

TEST(ClickThrough, InstallThenUninstallLikeAUser)
{
    ASSERT_FALSE(Exists(kDestination)) << "left over from an earlier run";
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
        EXPECT_EQ(Text(next), "Agree");
        wizard.Shoot("3-licence");

        wizard.Press("Next >>");
        ASSERT_TRUE(wizard.WaitForPage(kPrerequisites));
        EXPECT_EQ(Text(next), "Next");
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
        SendMessageA(path, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
        wizard.Press("Next >>");
        HWND box = nullptr;
        ASSERT_TRUE(WaitFor([&] { return (box = wizard.Dialog()) != nullptr; }));
        EXPECT_EQ(Wizard::MessageText(box), "Please select destination directory.");
        wizard.Shoot("5-destination-empty");
        Wizard::AnswerOk(box);
        ASSERT_TRUE(WaitFor([&] { return wizard.Dialog() == nullptr; }));
        EXPECT_TRUE(wizard.Shows(kDestinationPage));

        // The browse button opens the shell's folder browser at the typed
        // folder; choosing it puts the folder's path into the field.
        SendMessageA(path, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("C:\\windows"));
        wizard.Press("...");
        ASSERT_TRUE(WaitFor([&] { return (box = wizard.Dialog()) != nullptr; }));
        std::this_thread::sleep_for(500ms);  // the folder tree filled in
        wizard.Shoot("5-destination-browse");
        Wizard::AnswerOk(box);
        ASSERT_TRUE(WaitFor([&] { return wizard.Dialog() == nullptr; }));
        std::string chosen = Text(path);
        CharLowerA(chosen.data());
        EXPECT_EQ(chosen, "c:\\windows");

        SendMessageA(path, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
        wizard.Type(path, kDestination);
        ASSERT_TRUE(WaitFor([&] { return Text(path) == kDestination; }));
        wizard.Shoot("5-destination-typed");
        wizard.Press("Next >>");
        ASSERT_TRUE(wizard.WaitForPage(kReady));
        EXPECT_EQ(Text(wizard.Control("DD")), kDestination);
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

        wizard.Press("Exit");
        EXPECT_EQ(wizard.ExitCode(), 0);
    }

    const std::string installed = std::string(kDestination) + "\\";
    for (const char* name : {"setup.exe", "orlinst.ilb", "UnzDll.dll", "orlisto.cfg", "plugin\\orlfilter2.ax"})
        EXPECT_TRUE(Exists(installed + name)) << name;
    EXPECT_TRUE(Exists(ProgramsFolder() + "\\Orlisto\\Uninstall.lnk"));
    EXPECT_TRUE(ClassesKeyExists(".orl"));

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
        wizard.Shoot("9-uninstall-orlisto-running");
        Wizard::AnswerOk(box);
        ASSERT_TRUE(WaitFor([&] { return wizard.Dialog() == nullptr; }));
        // Still the uninstall page once the box has gone (Wine may take a moment to show it again).
        EXPECT_TRUE(wizard.WaitForPage(kUninstall, 10s));
        EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(wizard.Control("Uninstall")) != FALSE; }));
        for (const char* name : {"orlisto.exe", "orlisto.cfg", "plugin\\orlfilter2.ax"})
            EXPECT_TRUE(Exists(installed + name)) << name;
        EXPECT_TRUE(Exists(ProgramsFolder() + "\\Orlisto\\Uninstall.lnk"));
        EXPECT_TRUE(ClassesKeyExists(".orl"));

        // Closed, and its program let go by the system.
        orlisto.reset();
        ASSERT_TRUE(WaitFor([&] { return Writable(installed + "orlisto.exe"); }));
        wizard.Press("Uninstall");
        EXPECT_EQ(wizard.ExitCode(), 0);
        if (HWND left = wizard.Dialog())
            ADD_FAILURE() << "the uninstall showed: " << Wizard::MessageText(left);
    }

    // The self-removal script takes the program and its folder after it ends.
    EXPECT_TRUE(WaitFor([&] { return !Exists(kDestination); }, 60s)) << "the destination is still there";
    EXPECT_FALSE(Exists(ProgramsFolder() + "\\Orlisto"));
    EXPECT_FALSE(ClassesKeyExists(".orl"));
    EXPECT_FALSE(ClassesKeyExists("Orlisto.Project"));
}

TEST(ClickThrough, WithoutItsArchiveTheProgramSaysSoAndEnds)
{
    const std::string alone = "C:\\orlisto-alone";
    CreateDirectoryA(alone.c_str(), nullptr);
    ASSERT_TRUE(CopyFileA(BuiltDistributionFile("setup.exe").c_str(), (alone + "\\setup.exe").c_str(), FALSE));
    Wizard wizard(alone + "\\setup.exe", "");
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
}

}  // namespace
