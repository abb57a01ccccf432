/*
 * Makes each GDI object on first request and hands out the same handle afterwards. The maps own
 * the handles, so a caller must not delete one or use it after the cache is gone. A creation that
 * fails leaves an empty entry, and the next request tries again.
 */
#include "platform/view/win32/WinGdiCache.h"

#include "platform/util/WideText.h"
#include "platform/view/win32/WinDpi.h"
#include "platform/view/win32/resources/Resources.h"

HFONT GdiCache::Font(const TFont& font, int dpi)
{
    const int height = ScaleToDpi(font.Height, dpi);
    // The key holds the scaled height: 8 at 144 DPI and 12 at 96 DPI share one font.
    auto& cached = fonts_[std::make_tuple(font.Name, height, font.Bold, font.Underline)];
    if (!cached)
        cached.reset(CreateFontW(height, 0, 0, 0, font.Bold ? FW_BOLD : FW_NORMAL, FALSE, font.Underline, FALSE,
                                 DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                 DEFAULT_PITCH | FF_DONTCARE, util::ToWideShown(font.Name).c_str()));
    return cached.get();
}

HBRUSH GdiCache::Brush(COLORREF color)
{
    auto& cached = brushes_[color];
    if (!cached)
        cached.reset(CreateSolidBrush(color));
    return cached.get();
}

HBITMAP GdiCache::Picture(int index)
{
    if (index < 0)
        return nullptr;
    auto& cached = pictures_[index];
    if (!cached)
        cached.reset(static_cast<HBITMAP>(LoadImageW(instance_, MAKEINTRESOURCEW(ORLISTO_FIRST_PICTURE + index),
                                                     IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
    return cached.get();
}
