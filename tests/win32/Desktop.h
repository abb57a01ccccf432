#pragma once

// What a test sees of the desktop and how it acts on it as a user does: the
// screen's pixels, the pictures built into a program, and input through the
// system's input queue (mouse and keyboard), never window messages.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// This process sees and places in physical pixels, as a per-monitor aware
// program does.
void MakeThisProcessDpiAware();
// The DPI of the primary monitor.
int ScreenDpi();

// Pixels of the screen or a picture, top row first, as 0x00RRGGBB.
struct Pixels {
    int width = 0, height = 0;
    std::vector<uint32_t> rgb;
    uint32_t At(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x]; }
};
// What the screen shows in a rectangle.
Pixels Grab(const RECT& area);
void SavePng(const std::string& path, const Pixels& pixels);
// A PNG file of 8-bit RGB or RGBA rows without interlace, as the artwork is
// drawn (its transparency left out); no pixels if it is not one.
Pixels LoadPng(const std::string& path);
// A bitmap resource of a program file, read without running it.
Pixels LoadBitmapResource(const std::string& program, int resource);
// The largest difference of one colour channel.
int ColorDistance(uint32_t a, uint32_t b);

// The mouse moved to a point of the screen, or clicked there with the left button.
void MoveMouse(POINT at);
void Click(POINT at);
// A key pressed and let go; with Shift held.
void PressKey(WORD key, bool shift = false);
// Characters typed as the keyboard types them.
void TypeText(const std::string& text);
