/*
 * Checks the translation between Windows paths and host paths in both directions, for a map rooted
 * at "/r". Drive C: stands for drive_c below that root and Z: for the whole host file system, so
 * every host path tried has a Windows name, while a Windows path on another drive has no host
 * path.
 */
#include "platform/posix/DriveMap.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

TEST(DriveMap, MapsWindowsPathsOntoTheRoot)
{
    const sys::posix::DriveMap drives("/r");
    const std::pair<std::string, std::string> cases[] = {
        {"C:\\Program Files\\Orlisto", "/r/drive_c/Program Files/Orlisto"},
        {"c:/a/b", "/r/drive_c/a/b"},
        {"C:\\a\\..\\..\\..\\b", "/r/drive_c/b"},  // never above the drive's root
        {"C:\\a\\.\\b\\", "/r/drive_c/a/b"},
        {"C:\\a\\\\b", "/r/drive_c/a/b"},
        {"C:\\a. \\b", "/r/drive_c/a/b"},  // trailing dots and blanks dropped
        {"\\Orlisto\\", "/r/drive_c/Orlisto"},
        {"Z:\\tmp\\x", "/tmp/x"},
        {"Z:\\..\\etc", "/etc"},
        {"C:\\Orl\u00E9 \u20AC \u0141\u00F3d\u017A", "/r/drive_c/Orl\u00E9 \u20AC \u0141\u00F3d\u017A"},  // whole
    };
    for (const auto& [windows, host] : cases)
        EXPECT_EQ(drives.ToHost(windows), fs::path(host)) << windows;
    // A drive with no mapping, a server share and a digit in the drive letter's place give no path
    // at all, not a guess.
    for (const char* unmapped : {"D:\\x", "\\\\server\\share\\x", "1:\\x"})
        EXPECT_EQ(drives.ToHost(unmapped), std::nullopt) << unmapped;
}

TEST(DriveMap, NamesHostPathsAsWindowsDoes)
{
    const sys::posix::DriveMap drives("/r");
    EXPECT_EQ(drives.ToWindows("/r/drive_c/Program Files/Orlisto"), "C:\\Program Files\\Orlisto");
    EXPECT_EQ(drives.ToWindows("/r/drive_c"), "C:\\");
    EXPECT_EQ(drives.ToWindows("/home/u/dist"), "Z:\\home\\u\\dist");
    // The folder's name must match whole: drive_cx merely begins like drive_c, so it is named
    // through Z:.
    EXPECT_EQ(drives.ToWindows("/r/drive_cx/a"), "Z:\\r\\drive_cx\\a");
    EXPECT_EQ(drives.ToWindows("/r/drive_c/Orl\u00E9 \u20AC \u03B1\u30A2"), "C:\\Orl\u00E9 \u20AC \u03B1\u30A2");
    // A host name that is no UTF-8 passes whole too, byte for byte.
    EXPECT_EQ(drives.ToWindows("/r/drive_c/\u03B1\xE9"), "C:\\\u03B1\xE9");
}

}  // namespace
