#pragma once

#include "platform/vcl/Graphics.h"

#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>

// The fonts, brushes and pictures the window draws with, each made once on
// first use and deleted with the cache.
class GdiCache {
public:
    explicit GdiCache(HINSTANCE instance) : instance_(instance) {}

    // The font at a display's DPI: its height is given at 96 DPI.
    HFONT Font(const TFont& font, int dpi);
    HBRUSH Brush(COLORREF color);
    // A picture of the form's list, from the program's resources; null for
    // an index below 0.
    HBITMAP Picture(int index);

private:
    struct DeleteGdiObject {
        void operator()(HGDIOBJ object) const { DeleteObject(object); }
    };
    template <typename Handle>
    using Owned = std::unique_ptr<std::remove_pointer_t<Handle>, DeleteGdiObject>;

    HINSTANCE instance_;
    std::map<std::tuple<std::string, int, bool, bool>, Owned<HFONT>> fonts_;
    std::map<COLORREF, Owned<HBRUSH>> brushes_;
    std::map<int, Owned<HBITMAP>> pictures_;
};
