/*
 * Plain colour, font, alignment, bevel and cursor values, with helpers that pick the red, green
 * and blue bytes out of a colour.
 */
#pragma once

#include <cstdint>
#include <string>

// Colours as the class library stores them: 0x00BBGGRR.
using TColor = int32_t;
constexpr TColor clBlack = 0x000000;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clWhite = 0xFFFFFF;

// Red is the low byte: clRed, 0x0000FF, gives 255 here and 0 from GreenOf and BlueOf.
constexpr int RedOf(TColor c) { return c & 0xFF; }
constexpr int GreenOf(TColor c) { return (c >> 8) & 0xFF; }
constexpr int BlueOf(TColor c) { return (c >> 16) & 0xFF; }

struct TFont {
    std::string Name = "MS Sans Serif";
    int Height = -11;  // negative: character height in pixels (8 points)
    TColor Color = clBlack;
    bool Bold = false;
    bool Underline = false;
    bool operator==(const TFont&) const = default;
};

enum class TAlignment { LeftJustify, Center };
enum class TBevel { None, Lowered };
enum class TCursor { Default, HandPoint };
