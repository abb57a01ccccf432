#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace sys::posix {

// The Windows namespace of the stand-in, laid on one host folder (the root):
// C: is root/drive_c, Z: is the host's "/". Other drives do not exist.
// Windows paths are UTF-8 text, as the host's names are: a name passes
// between them whole, whatever its letters.
class DriveMap {
public:
    explicit DriveMap(std::filesystem::path root);

    const std::filesystem::path& Root() const { return root_; }
    std::filesystem::path DriveC() const { return root_ / "drive_c"; }

    // The host path of a Windows path: either separator, "." and ".." folded
    // (never above the drive's root), trailing blanks and dots of each name
    // dropped, names matched without regard to case as Windows does. Relative
    // paths start at the current directory, "\x" at the root of C:.
    // Nothing for a drive that is not mapped or a UNC path.
    std::optional<std::filesystem::path> ToHost(const std::string& windowsPath) const;

    // The Windows path of a host path: under drive_c as C:, else through Z:.
    std::string ToWindows(const std::filesystem::path& hostPath) const;

private:
    std::filesystem::path root_;
};

// The root: $ORLISTO_WINROOT, else a folder under the user's data folder.
std::filesystem::path DefaultRoot();

}  // namespace sys::posix
