#pragma once

// The Windows edge of the program's text: the W functions take and give
// UTF-16 in wchar_t, the program keeps UTF-8 (see Utf8.h). For the Win32
// ports and the Win32 view only.

#include "platform/util/Utf8.h"

#include <optional>
#include <string>
#include <string_view>

namespace util {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows' wchar_t is a UTF-16 unit");

// A name for a W function; nothing for text that is no UTF-8, which names
// nothing: the call is not made.
inline std::optional<std::wstring> ToWide(std::string_view text)
{
    const auto wide = Utf8ToUtf16(text);
    if (!wide)
        return std::nullopt;
    return std::wstring(wide->begin(), wide->end());
}

// A text to show.
inline std::wstring ToWideShown(std::string_view text)
{
    const std::u16string wide = Utf8ToUtf16Shown(text);
    return std::wstring(wide.begin(), wide.end());
}

inline std::string FromWide(std::wstring_view text)
{
    return Utf16ToUtf8(std::u16string(text.begin(), text.end()));
}

}  // namespace util
