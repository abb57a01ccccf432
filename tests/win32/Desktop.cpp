/*
 * Drives a real Windows desktop from outside a program: it captures areas of the screen as pixels,
 * reads and writes them as PNG, loads bitmaps from a program's resources, and injects mouse and
 * keyboard input. Images from the screen, a resource or a PNG end up in the same form, 0xRRGGBB
 * with the top row first, so they can be compared pixel by pixel with ColorDistance. Input is
 * built by Mouse and Key and goes out through Send, which pauses after each batch.
 * MakeThisProcessDpiAware has to run before screen positions or the DPI are read, or Windows may
 * report scaled values.
 */
#include "win32/Desktop.h"

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

namespace {

using namespace std::chrono_literals;

// The bitmap must not be selected into a device context during this call, as GetDIBits requires.
// GetDIBits converts whatever depth the bitmap has to 32 bits a pixel.
Pixels FromBitmap(HDC dc, HBITMAP bitmap, int width, int height)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    Pixels pixels{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height)};
    GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), pixels.rgb.data(), &info, DIB_RGB_COLORS);
    // The fourth byte of a 32-bit DIB pixel carries no colour and may hold anything; clearing it
    // lets equal colours compare equal.
    for (uint32_t& pixel : pixels.rgb)
        pixel &= 0xFFFFFF;
    return pixels;
}

// Events passed in one call enter the input stream together, with no other input between them, so
// events that belong together should share a call.
void Send(std::vector<INPUT> inputs)
{
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    std::this_thread::sleep_for(30ms);  // let the system route it before the next
}

INPUT Mouse(DWORD flags, POINT at = {0, 0})
{
    INPUT input{};
    input.type = INPUT_MOUSE;
    // Absolute coordinates run from 0 to 65535 across the primary screen.
    input.mi.dx = MulDiv(at.x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
    // The last pixel maps to the end of the range: on a screen 1080 high, y = 1079 gives 65535 and
    // y = 0 gives 0.
    input.mi.dy = MulDiv(at.y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
    input.mi.dwFlags = flags;
    return input;
}

// With a character, the event carries a UTF-16 unit in wScan and key must be 0; without one, it is
// an ordinary virtual key press or release.
INPUT Key(WORD key, bool up, WORD character = 0)
{
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.wScan = character;
    input.ki.dwFlags = (up ? KEYEVENTF_KEYUP : 0) | (character != 0 ? KEYEVENTF_UNICODE : 0);
    return input;
}

}  // namespace

void MakeThisProcessDpiAware()
{
    using SetContext = BOOL(WINAPI*)(HANDLE);
    // Looked up at run time, so the program still starts on a Windows whose user32.dll lacks the
    // function; the older system-wide awareness is then the fallback.
    const auto set = reinterpret_cast<SetContext>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "SetProcessDpiAwarenessContext")));
    // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2
    if (set == nullptr || !set(reinterpret_cast<HANDLE>(static_cast<intptr_t>(-4))))
        SetProcessDPIAware();
}

// 96 stands for 100% scaling, 144 for 150%. A process that isn't DPI aware gets 96 whatever the
// scaling.
int ScreenDpi()
{
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return dpi;
}

// The area is in screen coordinates, with right and bottom exclusive: left 10 and right 30 give 20
// columns.
Pixels Grab(const RECT& area)
{
    const int width = area.right - area.left, height = area.bottom - area.top;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = SelectObject(dc, bitmap);
    BitBlt(dc, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
    // Takes the bitmap out of the context before FromBitmap reads it, which GetDIBits needs.
    SelectObject(dc, old);
    Pixels pixels = FromBitmap(dc, bitmap, width, height);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return pixels;
}

// A PNG file of 8-bit RGB rows, each row led by filter 0.
void SavePng(const std::string& path, const Pixels& pixels)
{
    std::vector<uint8_t> rows;
    for (int y = 0; y < pixels.height; ++y) {
        rows.push_back(0);
        for (int x = 0; x < pixels.width; ++x) {
            const uint32_t rgb = pixels.At(x, y);
            rows.insert(rows.end(), {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                                     static_cast<uint8_t>(rgb)});
        }
    }
    // The length counts the body alone, while the CRC covers the four-letter kind and the body.
    auto chunk = [](std::string& out, const char* kind, const std::string& body) {
        auto be32 = [&out](uint32_t v) {
            for (int shift = 24; shift >= 0; shift -= 8)
                out.push_back(static_cast<char>((v >> shift) & 0xFF));
        };
        be32(static_cast<uint32_t>(body.size()));
        const std::string typed = std::string(kind, 4) + body;
        out += typed;
        be32(static_cast<uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()))));
    };
    std::string header;
    for (int value : {pixels.width, pixels.height})
        for (int shift = 24; shift >= 0; shift -= 8)
            header.push_back(static_cast<char>((value >> shift) & 0xFF));
    // Bit depth 8, colour type 2 (RGB), then zero for compression, filter and interlace. The
    // explicit length keeps the zero bytes, at which a plain literal would end.
    header += std::string("\x08\x02\x00\x00\x00", 5);
    // compressBound gives the worst case; compress then sets size to the bytes really written, and
    // the string is cut to that.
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

// Accepts 8-bit RGB or RGBA without interlacing. A wrong signature, another format, data that
// doesn't unpack to the expected size or an unknown filter gives empty Pixels.
Pixels LoadPng(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string file{std::istreambuf_iterator<char>(in), {}};
    auto be32 = [&file](size_t at) {
        uint32_t value = 0;
        for (size_t i = 0; i < 4; ++i)
            value = value << 8 | static_cast<uint8_t>(file[at + i]);
        return value;
    };
    if (file.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0)
        return {};
    Pixels pixels;
    int channels = 0;
    std::string packed;
    for (size_t at = 8; at + 8 <= file.size();) {
        const uint32_t length = be32(at);
        const std::string kind = file.substr(at + 4, 4);
        if (kind == "IHDR") {
            pixels.width = static_cast<int>(be32(at + 8));
            pixels.height = static_cast<int>(be32(at + 12));
            const char depth = file[at + 16], color = file[at + 17], interlace = file[at + 20];
            if (depth != 8 || (color != 2 && color != 6) || interlace != 0)
                return {};
            channels = color == 2 ? 3 : 4;
        } else if (kind == "IDAT") {
            // The image may be split over several IDAT chunks, which together form one zlib
            // stream, so they are joined before unpacking.
            packed += file.substr(at + 8, length);
        }
        // 12 is the length, kind and CRC, four bytes each; an IHDR with its 13-byte body advances
        // by 25.
        at += 12 + length;
    }
    const size_t stride = static_cast<size_t>(pixels.width) * channels;
    // One extra byte a row for its filter: 10 RGBA pixels take 41 bytes.
    std::vector<uint8_t> raw((stride + 1) * pixels.height);
    uLongf size = static_cast<uLongf>(raw.size());
    if (channels == 0 ||
        uncompress(raw.data(), &size, reinterpret_cast<const Bytef*>(packed.data()),
                   static_cast<uLong>(packed.size())) != Z_OK ||
        size != raw.size())
        return {};
    // Each row undone from its filter against the row above (zero above the first).
    std::vector<uint8_t> above(stride), row(stride);
    for (int y = 0; y < pixels.height; ++y) {
        const uint8_t* line = &raw[y * (stride + 1)];
        if (line[0] > 4)
            return {};
        for (size_t i = 0; i < stride; ++i) {
            // The left neighbour is the same channel one pixel back, so 3 or 4 bytes, and counts
            // as zero in the first pixel.
            const int left = i >= static_cast<size_t>(channels) ? row[i - channels] : 0, up = above[i];
            const int corner = i >= static_cast<size_t>(channels) ? above[i - channels] : 0;
            const int p = left + up - corner, pa = std::abs(p - left), pb = std::abs(p - up), pc = std::abs(p - corner);
            // Indexed by the filter number: none, left, up, average, Paeth. Paeth takes the
            // neighbour nearest to left + up - corner: for 50, 60 and 40 that is 70, the distances
            // are 20, 10 and 30, and up wins.
            const int predictor[] = {0, left, up, (left + up) / 2,
                                     pa <= pb && pa <= pc ? left
                                     : pb <= pc           ? up
                                                          : corner};
            // The sum wraps modulo 256, as PNG filters do.
            row[i] = static_cast<uint8_t>(line[1 + i] + predictor[line[0]]);
        }
        for (int x = 0; x < pixels.width; ++x) {
            const uint8_t* pixel = &row[static_cast<size_t>(x) * channels];
            // Alpha is dropped, so RGB and RGBA files of the same colours load alike.
            pixels.rgb.push_back(static_cast<uint32_t>(pixel[0]) << 16 | pixel[1] << 8 | pixel[2]);
        }
        above = row;
    }
    return pixels;
}

Pixels LoadBitmapResource(const std::string& program, int resource)
{
    // Mapped as data, so none of the program's code runs.
    HMODULE module = LoadLibraryExA(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (module == nullptr)
        return {};
    // LR_CREATEDIBSECTION keeps the bitmap's own colours instead of converting them to the
    // display's format.
    auto* bitmap = static_cast<HBITMAP>(LoadImageA(module, MAKEINTRESOURCEA(resource), IMAGE_BITMAP, 0, 0,
                                                   LR_CREATEDIBSECTION));
    Pixels pixels;
    if (bitmap != nullptr) {
        BITMAP size;
        GetObject(bitmap, sizeof(size), &size);
        HDC dc = CreateCompatibleDC(nullptr);
        pixels = FromBitmap(dc, bitmap, size.bmWidth, size.bmHeight);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    FreeLibrary(module);
    return pixels;
}

// The largest difference in a single channel, not a sum: 0x102030 and 0x122830 differ by 2, 8 and
// 0, giving 8.
int ColorDistance(uint32_t a, uint32_t b)
{
    int largest = 0;
    for (int shift : {0, 8, 16})
        largest = std::max(largest, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
    return largest;
}

void MoveMouse(POINT at)
{
    Send({Mouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, at)});
}

// The pointer first comes to rest on the point, as a hand's does. Under
// Wine the X server's pointer may still report a place from before the
// move, which Wine then takes for the cursor's: the move is made again until
// the cursor stays, and the button's events carry the point themselves, so
// that both land there.
void Click(POINT at)
{
    // After five seconds the click is sent even if the cursor never settled.
    const auto end = std::chrono::steady_clock::now() + 5s;
    POINT now{};
    do {
        MoveMouse(at);
        std::this_thread::sleep_for(50ms);
        GetCursorPos(&now);
    } while ((now.x != at.x || now.y != at.y) && std::chrono::steady_clock::now() < end);
    Send({Mouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_LEFTDOWN, at),
          Mouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_LEFTUP, at)});
}

// Shift goes down before the key and up after it, all in one batch, so it is held for this key
// alone.
void PressKey(WORD key, bool shift)
{
    std::vector<INPUT> inputs;
    if (shift)
        inputs.push_back(Key(VK_SHIFT, false));
    inputs.push_back(Key(key, false));
    inputs.push_back(Key(key, true));
    if (shift)
        inputs.push_back(Key(VK_SHIFT, true));
    Send(inputs);
}

void TypeText(const std::string& text)
{
    // The cast stops a signed char from extending its sign: byte 0xE9 is sent as U+00E9, not
    // U+FFE9. Each byte becomes one character, so multi-byte UTF-8 doesn't come out as typed.
    for (char c : text)
        Send({Key(0, false, static_cast<unsigned char>(c)), Key(0, true, static_cast<unsigned char>(c))});
}
