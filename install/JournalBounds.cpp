/*
 * Decides whether what a journal read from disk asks for may be acted on at all. BoundsProblem
 * judges the two folders the journal states, and WithinBounds then judges each change against
 * them, so the bounds must have passed the first before the second means anything. Both work on
 * the text of the paths alone, through Below and PlainNames, which refuse names such as ".." that
 * would lead out of a folder. Registry keys and plug-ins are compared with lists worked out from
 * the destination.
 */
#include "install/JournalBounds.h"

#include "install/Destination.h"
#include "install/Registration.h"
#include "platform/util/AsciiCase.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace {

constexpr std::string_view kKeptSuffix = ".orlisto-kept";
constexpr std::string_view kMenuFolderName = "Orlisto";

// Names Windows takes as written, one after another behind backslashes: none
// empty, none with a character Windows forbids in a name (the slash and the
// colon among them), none ending in a dot or a blank, which Windows drops
// (".." is one of those).
bool PlainNames(std::string_view names)
{
    // The loop runs once more when the start equals the size, so an empty text or a trailing
    // backslash gives an empty name and is refused: for "a\" the second name starts at 2, the
    // size, and is empty.
    for (std::size_t start = 0; start <= names.size();) {
        const std::size_t end = std::min(names.find('\\', start), names.size());
        const std::string_view name = names.substr(start, end - start);
        if (name.empty() || name.back() == '.' || name.back() == ' ')
            return false;
        // Without the cast, bytes from 128 up, as in UTF-8 names, could be negative and would
        // count as control characters.
        for (const char c : name)
            if (static_cast<uint8_t>(c) < 32 || std::string_view("<>:\"/|?*").find(c) != std::string_view::npos)
                return false;
        start = end + 1;
    }
    return true;
}

// Whether the path names something below the folder, compared as Windows
// compares names.
bool Below(std::string_view folder, std::string_view path)
{
    // The backslash right after the folder's name is what keeps "C:\App2\x" from counting as below
    // "C:\App". The size is tested first, so that this character exists and a name follows it.
    return !folder.empty() && path.size() > folder.size() + 1 &&
           util::EqualsIgnoringCase(path.substr(0, folder.size()), folder) && path[folder.size()] == '\\' &&
           PlainNames(path.substr(folder.size() + 1));
}

bool AtOrBelow(std::string_view folder, std::string_view path)
{
    return util::EqualsIgnoringCase(folder, path) || Below(folder, path);
}

bool IsFullPath(std::string_view path)
{
    // The drive's root alone is too short to pass, and a network path fails for want of a drive
    // letter.
    return path.size() > 3 && util::AsciiLower(path[0]) >= 'a' && util::AsciiLower(path[0]) <= 'z' &&
           path.substr(1, 2) == ":\\" && PlainNames(path.substr(3));
}

std::string_view WithoutTrailingBackslash(std::string_view path)
{
    return path.ends_with('\\') ? path.substr(0, path.size() - 1) : path;
}

// A name the journal keeps a file aside under: the file's path, the suffix,
// and nothing or a number from 2.
bool IsKeptName(std::string_view path, std::string_view kept)
{
    // The path must match exactly here, case included. For "a.txt", "a.txt.orlisto-kept" and
    // "a.txt.orlisto-kept12" pass, while endings of "1" or "02" do not.
    if (kept.size() < path.size() + kKeptSuffix.size() || kept.substr(0, path.size()) != path ||
        kept.substr(path.size(), kKeptSuffix.size()) != kKeptSuffix)
        return false;
    const std::string_view number = kept.substr(path.size() + kKeptSuffix.size());
    return number.empty() || (number.size() < 10 && number[0] >= '1' && number[0] <= '9' && number != "1" &&
                              std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }));
}

bool InTheTree(const JournalBounds& bounds, std::string_view path)
{
    // An install without shortcuts has an empty Start-menu folder, and Below holds for nothing
    // under an empty folder.
    return Below(bounds.destination, path) || Below(WithoutTrailingBackslash(bounds.startMenuFolder), path);
}

bool IsProductKey(const JournalBounds& bounds, sys::RootKey root, const std::string& path)
{
    // The whole key has to match, so a subkey or a parent of a permitted key is refused, as is any
    // key under the other roots.
    if (root == sys::RootKey::LocalMachine)
        return util::EqualsIgnoringCase(path, kUninstallKey);
    if (root != sys::RootKey::ClassesRoot)
        return false;
    const auto keys = ProjectFileType(bounds.destination);
    return std::any_of(keys.begin(), keys.end(),
                       [&path](const auto& key) { return util::EqualsIgnoringCase(key.first, path); });
}

}  // namespace

std::optional<std::string> BoundsProblem(const JournalBounds& bounds, const std::vector<std::string>& systemFolders)
{
    const std::string& destination = bounds.destination;
    if (DestinationProblem(destination) || !IsFullPath(destination))
        return "it names no place for an install";
    for (const std::string& system : systemFolders) {
        const std::string_view folder = WithoutTrailingBackslash(system);
        // Both directions count: taking back an install above a system folder would reach into it
        // just as one inside it would.
        if (!folder.empty() && (AtOrBelow(folder, destination) || AtOrBelow(destination, folder)))
            return "it names a folder of the system, " + destination;
    }
    if (bounds.startMenuFolder.empty())
        return std::nullopt;
    const std::string_view menu = WithoutTrailingBackslash(bounds.startMenuFolder);
    const std::size_t cut = menu.rfind('\\');
    // IsFullPath makes sure of a backslash before the last name is compared: "C:\Menu\Orlisto\" is
    // cut to "C:\Menu\Orlisto", whose last name is "Orlisto".
    if (!bounds.startMenuFolder.ends_with('\\') || !IsFullPath(menu) ||
        !util::EqualsIgnoringCase(menu.substr(cut + 1), kMenuFolderName))
        return "it names no Start-menu folder of the product";
    return std::nullopt;
}

bool WithinBounds(const JournalBounds& bounds, const JournalEntry& entry)
{
    using Kind = JournalEntry::Kind;
    switch (entry.kind) {
    case Kind::Folder:
        // The destination and the Start-menu folder may themselves be named as folders, but a
        // folder below the Start-menu one may not; files must lie strictly below either.
        return AtOrBelow(bounds.destination, entry.path) ||
               (!bounds.startMenuFolder.empty() &&
                util::EqualsIgnoringCase(WithoutTrailingBackslash(entry.path),
                                         WithoutTrailingBackslash(bounds.startMenuFolder)));
    case Kind::File:
        return InTheTree(bounds, entry.path) && (entry.kept.empty() || IsKeptName(entry.path, entry.kept));
    case Kind::Move:
        // Both ends of a move are checked, since taking it back concerns the two paths.
        return Below(bounds.destination, entry.path) && Below(bounds.destination, entry.from);
    case Kind::Key:
        return IsProductKey(bounds, entry.root, entry.path);
    case Kind::Plugin: {
        const auto plugins = PluginPaths(bounds.destination);
        return std::any_of(plugins.begin(), plugins.end(), [&entry](const std::string& plugin) {
            return util::EqualsIgnoringCase(plugin, entry.path);
        });
    }
    }
    return false;
}
