/*
 * Runs a private X server and lets tests look at its windows and send input to them. The
 * constructor starts Xvfb, learns its display number through a pipe and opens a connection that
 * the captures and queries share. Pictures are read over that connection, while window searches,
 * mouse moves and keys go through xdotool in a shell, which finds the server by DISPLAY. Input
 * returns before the program has reacted, so a caller follows it with one of the polling waits.
 */
#include "screen/Screen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <png.h>


#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace std::chrono_literals;

Rgb Image::At(int x, int y) const
{
    // Rows follow each other without padding, three bytes a pixel: in a picture 800 wide, (2, 1)
    // starts at (1 * 800 + 2) * 3 = 2406. The place must lie inside the picture.
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
}

void Image::SavePng(const std::filesystem::path& file) const
{
    std::filesystem::create_directories(file.parent_path());
    png_image image;
    // libpng needs the unused fields of this structure zero before the version and size are set.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    // The row stride of 0 lets libpng work it out from the width, which fits the unpadded rows.
    if (!png_image_write_to_file(&image, file.c_str(), 0, rgb.data(), 0, nullptr))
        throw std::runtime_error("cannot write " + file.string());
}

namespace {

std::string Quoted(const std::string& text)
{
    // Inside single quotes the shell leaves all else alone, so a quote in the text closes the
    // string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Output of a command whose exit status does not matter (xdotool search
// fails when it finds nothing).
std::string Output(const std::string& command)
{
    // The deleter also waits for the command to end, even when an exception leaves this function.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        throw std::runtime_error("cannot run " + command);
    std::string output;
    std::array<char, 4096> buffer;
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0)
        output.append(buffer.data(), n);
    return output;
}

// Takes over the XImage and frees it; a null one, from a failed capture, throws.
Image ToImage(XImage* x)
{
    if (x == nullptr)
        throw std::runtime_error("cannot capture the window");
    Image image{x->width, x->height, {}};
    image.rgb.reserve(static_cast<size_t>(x->width * x->height * 3));
    for (int y = 0; y < x->height; ++y)
        for (int col = 0; col < x->width; ++col) {
            // The shifts suit a 24-bit screen with red in the top byte and blue in the lowest:
            // 0x474E56 gives 71, 78, 86.
            const unsigned long pixel = XGetPixel(x, col, y);
            image.rgb.push_back(static_cast<uint8_t>((pixel & x->red_mask) >> 16));
            image.rgb.push_back(static_cast<uint8_t>((pixel & x->green_mask) >> 8));
            image.rgb.push_back(static_cast<uint8_t>(pixel & x->blue_mask));
        }
    XDestroyImage(x);
    return image;
}

}  // namespace

std::string Run(const std::string& command)
{
    // The shell appends the exit status to the output. The search runs from the end because the
    // command may itself print "exit=", and the mark is cut off before returning.
    const std::string output = Output(command + "; echo \"exit=$?\"");
    const size_t mark = output.rfind("exit=");
    if (mark == std::string::npos || output.compare(mark, 7, "exit=0\n") != 0)
        throw std::runtime_error("command failed: " + command + "\n" + output);
    return output.substr(0, mark);
}

VirtualDisplay::VirtualDisplay()
{
    int ready[2];
    if (pipe(ready) != 0)
        throw std::runtime_error("pipe");
    server_ = fork();
    if (server_ == 0) {
        close(ready[0]);
        const std::string fd = std::to_string(ready[1]);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "800x600x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        // _exit skips the exit handlers and stream buffers copied from the test program.
        _exit(127);
    }
    // With the parent's write end closed, a server that dies early ends the read at once instead
    // of using up the timeout.
    close(ready[1]);
    // Xvfb writes its display number once it accepts clients.
    pollfd wait{ready[0], POLLIN, 0};
    std::string number;
    char c;
    // The 20 seconds apply to each byte, and the newline ends the number.
    while (poll(&wait, 1, 20000) > 0 && read(ready[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(ready[0]);
    if (number.empty()) {
        kill(server_, SIGTERM);
        waitpid(server_, nullptr, 0);
        throw std::runtime_error("Xvfb did not start (is it installed?)");
    }
    name_ = ":" + number;
    setenv("DISPLAY", name_.c_str(), 1);
    display_ = XOpenDisplay(name_.c_str());
    if (display_ == nullptr)
        throw std::runtime_error("cannot open display " + name_);
}

VirtualDisplay::~VirtualDisplay()
{
    // The connection closes while the server still runs, since Xlib ends the whole program on a
    // broken connection.
    if (display_ != nullptr)
        XCloseDisplay(display_);
    if (server_ > 0) {
        kill(server_, SIGTERM);
        waitpid(server_, nullptr, 0);
    }
}

std::vector<unsigned long> VirtualDisplay::Windows(const std::string& title) const
{
    // xdotool takes the name as a regular expression: the anchors demand the whole title, and
    // special characters in it keep their meaning.
    std::istringstream ids(Output("xdotool search --onlyvisible --name " + Quoted("^" + title + "$") + " 2>/dev/null"));
    std::vector<unsigned long> windows;
    for (unsigned long id; ids >> id;)
        windows.push_back(id);
    return windows;
}

std::vector<unsigned long> VirtualDisplay::WaitForWindows(const std::string& title, size_t count,
                                                          std::chrono::milliseconds timeout) const
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        auto windows = Windows(title);
        // The count must match exactly, so waiting for 1 also waits for a second window to close.
        // A timeout returns what was found, and the caller checks the size.
        if (windows.size() == count || std::chrono::steady_clock::now() > deadline)
            return windows;
        std::this_thread::sleep_for(10ms);
    }
}

Image VirtualDisplay::Capture(unsigned long window) const
{
    XWindowAttributes attributes;
    XGetWindowAttributes(display_, window, &attributes);
    return ToImage(XGetImage(display_, window, 0, 0, static_cast<unsigned>(attributes.width),
                             static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap));
}

Image VirtualDisplay::CaptureScreen() const
{
    return Capture(DefaultRootWindow(display_));
}

Image VirtualDisplay::WaitForChange(unsigned long window, const Image& before) const
{
    // One deadline covers both loops. An empty picture as before differs from any capture, so then
    // only the settling counts. On timeout the latest capture is returned without an error.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    Image now = Capture(window);
    while (now == before && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
        now = Capture(window);
    }
    // Settled when two captures a little apart agree.
    for (;;) {
        std::this_thread::sleep_for(150ms);
        Image later = Capture(window);
        if (later == now || std::chrono::steady_clock::now() > deadline)
            return later;
        now = std::move(later);
    }
}

VirtualDisplay::Geometry VirtualDisplay::GeometryOf(unsigned long window) const
{
    XWindowAttributes attributes;
    XGetWindowAttributes(display_, window, &attributes);
    XSizeHints hints{};
    long supplied = 0;
    XGetWMNormalHints(display_, window, &hints, &supplied);
    // Fixed means that both limits are set, agree with each other and equal the present size.
    const bool fixed = (hints.flags & PMinSize) != 0 && (hints.flags & PMaxSize) != 0 &&
                       hints.min_width == hints.max_width && hints.min_height == hints.max_height &&
                       hints.min_width == attributes.width && hints.min_height == attributes.height;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, left = 0;
    unsigned char* icon = nullptr;
    // Only the first two items, the icon's width and height, are requested; getting both counts as
    // having an icon.
    XGetWindowProperty(display_, window, XInternAtom(display_, "_NET_WM_ICON", False), 0, 2, False,
                       AnyPropertyType, &type, &format, &items, &left, &icon);
    if (icon != nullptr)
        XFree(icon);
    return {attributes.width, attributes.height, fixed, items == 2};
}

std::vector<unsigned long> VirtualDisplay::PointerShape() const
{
    XFixesCursorImage* cursor = XFixesGetCursorImage(display_);
    if (cursor == nullptr)
        throw std::runtime_error("cannot read the cursor");
    // The pixels are copied before the cursor image is freed.
    std::vector<unsigned long> shape(cursor->pixels, cursor->pixels + cursor->width * cursor->height);
    XFree(cursor);
    return shape;
}

void VirtualDisplay::MovePointer(unsigned long window, int x, int y) const
{
    Run("xdotool mousemove --window " + std::to_string(window) + " " + std::to_string(x) + " " + std::to_string(y));
}

void VirtualDisplay::Click(unsigned long window, int x, int y) const
{
    // Move and press share one xdotool call, so the click lands where the pointer was just put.
    Run("xdotool mousemove --window " + std::to_string(window) + " " + std::to_string(x) + " " +
        std::to_string(y) + " click 1");
}

void VirtualDisplay::Keys(const std::vector<std::string>& keys) const
{
    // The keys are pressed in the given order by one command: "ctrl+a", "BackSpace" selects
    // everything, then deletes it.
    std::string command = "xdotool key";
    for (const std::string& key : keys)
        command += " " + Quoted(key);
    Run(command);
}

namespace {

// The code points of UTF-8 text.
std::vector<char32_t> CodePoints(const std::string& text)
{
    std::vector<char32_t> points;
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // The mask drops the length bits of the lead byte, and each later byte adds six bits: C5
        // BC gives 5, then 5 << 6 | 0x3C = 0x17C. The text must be valid UTF-8; the loop bound
        // only stops a cut-off last letter from reading past the end.
        char32_t point = length == 1 ? lead : lead & (0x3F >> (length - 1));
        for (size_t k = 1; k < length && i + k < text.size(); ++k)
            point = point << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        points.push_back(point);
        i += length;
    }
    return points;
}

}  // namespace

// xdotool binds a letter missing from the keyboard map to a spare key just
// before pressing it and unbinds it after; a program that reads the map late
// then sees another letter or none. So every letter of the text gets a key of
// its own first, and the map stays as it is while the text is typed.
void VirtualDisplay::Type(const std::string& text) const
{
    int first = 0, last = 0, perKey = 0;
    XDisplayKeycodes(display_, &first, &last);
    KeySym* map = XGetKeyboardMapping(display_, static_cast<KeyCode>(first), last - first + 1, &perKey);
    // This looks at the map as first read, which does not show keys bound below; stepping spare
    // down after each binding keeps one from being taken twice.
    auto unused = [&](int code) {
        for (int level = 0; level < perKey; ++level)
            if (map[(code - first) * perKey + level] != NoSymbol)
                return false;
        return true;
    };
    int spare = last;
    for (const char32_t point : CodePoints(text)) {
        // Latin-1 letters are their own key symbols; others carry the Unicode flag, so U+017C
        // becomes 0x0100017C.
        const KeySym letter = point < 0x100 ? point : 0x01000000 | point;
        if (XKeysymToKeycode(display_, letter) != 0)
            continue;
        while (spare >= first && !unused(spare))
            --spare;
        if (spare < first)
            throw std::runtime_error("no spare key for a letter");
        // The letter fills both levels, so it comes out the same with or without Shift.
        KeySym both[2] = {letter, letter};
        XChangeKeyboardMapping(display_, spare--, 2, both, 1);
        // The server must have handled the binding before xdotool, on its own connection, reads
        // the map.
        XSync(display_, False);
    }
    XFree(map);
    Run("xdotool type --delay 10 " + Quoted(text));
}
