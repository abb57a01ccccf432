#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/Process.h"

#include <sys/types.h>

using XDisplay = struct _XDisplay;

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

// A picture of the screen, or of one window.
struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    Rgb At(int x, int y) const;
    bool operator==(const Image&) const = default;
    void SavePng(const std::filesystem::path& file) const;
};

// An X server of its own for the test program (Xvfb, 800 x 600, 24 bits);
// DISPLAY names it while it runs, so programs started and xdotool use it.
class VirtualDisplay {
public:
    VirtualDisplay();
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // The visible top-level windows of that title, oldest first.
    std::vector<unsigned long> Windows(const std::string& title) const;
    // Waits until there are count windows of the title, or the time is out; returns them.
    std::vector<unsigned long> WaitForWindows(const std::string& title, size_t count,
                                              std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;
    Image Capture(unsigned long window) const;
    Image CaptureScreen() const;
    // Captures the window until it differs from before and then holds still.
    Image WaitForChange(unsigned long window, const Image& before) const;
    // The window's client size and whether the window manager is asked to keep it so.
    struct Geometry {
        int width, height;
        bool fixedSize;
        bool hasIcon;
    };
    Geometry GeometryOf(unsigned long window) const;

    // The pointer's current cursor shape, as pixels.
    std::vector<unsigned long> PointerShape() const;
    void MovePointer(unsigned long window, int x, int y) const;

    // Real input through the X test extension, as a user's mouse and keys.
    void Click(unsigned long window, int x, int y) const;
    void Keys(const std::vector<std::string>& keys) const;  // e.g. "ctrl+a", "Return"
    void Type(const std::string& text) const;

private:
    pid_t server_ = -1;
    std::string name_;
    XDisplay* display_ = nullptr;
};

// Runs a command and returns its standard output; fails the test if it fails.
std::string Run(const std::string& command);
