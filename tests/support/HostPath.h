#pragma once

#include <filesystem>
#include <string>

// The host's path of a name in the program's UTF-8, and back: the same bytes
// on Linux, UTF-16 on Windows, whatever the system's code page.
inline std::filesystem::path HostPathOf(const std::string& utf8)
{
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string Utf8Of(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}
