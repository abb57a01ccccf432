/*
 * Translates between Windows paths and host paths, with drive C: laid over one folder and Z: over
 * the host's root. ToHost makes the path absolute, resolves "." and ".." in the text alone, then
 * finds each name on disk without regard to case. ToWindows works on the text only. A relative
 * Windows path needs both, since the current folder is first put into Windows form.
 */
#include "platform/posix/DriveMap.h"

#include "platform/util/AsciiCase.h"

#include <cstdlib>
#include <vector>

namespace sys::posix {

namespace fs = std::filesystem;

namespace {

// Doubled or trailing separators give empty names, which ToHost skips.
std::vector<std::string> SplitNames(const std::string& path)
{
    std::vector<std::string> names;
    std::string current;
    for (const char c : path) {
        if (c == '\\' || c == '/') {
            names.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    names.push_back(current);
    return names;
}

// Windows ignores trailing blanks and dots of a name ("a. " is "a").
std::string TrimName(const std::string& name)
{
    // Trimmed, ".." would become empty and ToHost would skip it instead of going up a folder.
    if (name == "." || name == "..")
        return name;
    size_t end = name.size();
    while (end > 0 && (name[end - 1] == ' ' || name[end - 1] == '.'))
        --end;
    return name.substr(0, end);
}

// The entry of folder whose name equals name without regard to case; the
// exact name when it exists or when nothing matches.
std::string MatchCase(const fs::path& folder, const std::string& name)
{
    std::error_code ec;
    // Links aren't followed here, so a link whose target is gone still counts as existing.
    if (fs::symlink_status(folder / name, ec).type() != fs::file_type::not_found)
        return name;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string candidate = it->path().filename().string();
        if (util::EqualsIgnoringCase(candidate, name))
            return candidate;
    }
    return name;
}

}  // namespace

DriveMap::DriveMap(fs::path root) : root_(std::move(root)) {}

std::optional<fs::path> DriveMap::ToHost(const std::string& windowsPath) const
{
    std::string path = windowsPath;
    if (path.size() >= 2 && (path[0] == '\\' || path[0] == '/') && (path[1] == '\\' || path[1] == '/'))
        return std::nullopt;  // UNC names are not served
    if (path.size() >= 2 && path[1] == ':') {
        // Every branch leaves a drive, a colon and a backslash in front, the three characters cut
        // off before splitting. "C:a" is thus taken from the drive's root, not from a current
        // folder of that drive.
        path = path.substr(0, 2) + "\\" + path.substr(2);
    } else if (!path.empty() && (path[0] == '\\' || path[0] == '/')) {
        path = "C:" + path;
    } else {
        std::error_code ec;
        path = ToWindows(fs::current_path(ec)) + "\\" + path;
    }

    fs::path base;
    const char drive = util::AsciiLower(path[0]);
    if (drive == 'c')
        base = DriveC();
    else if (drive == 'z')
        base = "/";
    else
        return std::nullopt;

    std::vector<std::string> names;
    const std::vector<std::string> parts = SplitNames(path.substr(3));
    for (const std::string& part : parts) {
        const std::string name = TrimName(part);
        if (name.empty() || name == ".")
            continue;
        if (name == "..") {
            // At the drive's root ".." does nothing, as on Windows: "C:\..\a" is "C:\a".
            if (!names.empty())
                names.pop_back();
            continue;
        }
        names.push_back(name);
    }
    fs::path host = base;
    // Goes parent first, because each name is looked up in the folder as already matched; names
    // not on disk keep their given spelling.
    for (const std::string& name : names)
        host /= MatchCase(host, name);
    return host;
}

std::string DriveMap::ToWindows(const fs::path& hostPath) const
{
    const fs::path absolute = hostPath.lexically_normal();
    const fs::path driveC = DriveC().lexically_normal();
    std::string drive = "Z:";
    fs::path rest = absolute;
    const fs::path relative = absolute.lexically_relative(driveC);
    // With C: at /r/c, the path /r/c/a gives "a" and so "C:\a", while /r/x gives "../x" and so
    // "Z:\r\x". The C: folder itself gives ".", which leaves no names.
    if (!relative.empty() && *relative.begin() != "..") {
        drive = "C:";
        rest = relative == "." ? fs::path() : relative;
    }
    std::string text = drive;
    for (const fs::path& name : rest) {
        const std::string s = name.string();
        if (s == "/" || s.empty() || s == ".")
            continue;
        text += "\\" + s;
    }
    // A bare "C:" would mean the drive's current folder, so a root gets its backslash; other
    // results end without one.
    if (text.size() == 2)
        text += "\\";
    return text;
}

fs::path DefaultRoot()
{
    // A variable that is set but empty counts as not set.
    if (const char* root = std::getenv("ORLISTO_WINROOT"); root != nullptr && *root != '\0')
        return root;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && *data != '\0')
        return fs::path(data) / "orlisto-winroot";
    const char* home = std::getenv("HOME");
    return fs::path(home != nullptr ? home : "/tmp") / ".local/share/orlisto-winroot";
}

}  // namespace sys::posix
