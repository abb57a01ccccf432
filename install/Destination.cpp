// Which destinations the install takes: those that name exactly the folder
// typed, and that every path below fits.
#include "install/Destination.h"

#include "platform/util/AsciiCase.h"
#include "platform/util/Utf8.h"

#include <cstdint>
#include <vector>

namespace {

// The ranges are written out so that the answer does not depend on the locale, nor on bytes above
// 127 being negative.
bool IsDriveLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Splits at each backslash and keeps empty names: "a\b" gives "a" and "b", "a\" gives "a" and "",
// and an empty path gives one empty name, by which DestinationProblem knows a bare drive.
std::vector<std::string> Names(const std::string& path)
{
    std::vector<std::string> names;
    for (std::size_t start = 0; start <= path.size();) {
        const std::size_t end = std::min(path.find('\\', start), path.size());
        names.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

// Whether Windows takes the name, before any dot, for a device.
bool IsDeviceName(const std::string& name)
{
    // An extension or blanks before it do not hide a device: "NUL.txt" becomes "nul", and "con .x"
    // becomes "con".
    std::string base = util::AsciiLower(name.substr(0, name.find('.')));
    while (!base.empty() && base.back() == ' ')
        base.pop_back();
    for (const char* device : {"con", "prn", "aux", "nul"})
        if (base == device)
            return true;
    // Matches com1 to com9 and lpt1 to lpt9; "com0" and "com10" pass.
    return base.size() == 4 && (base.starts_with("com") || base.starts_with("lpt")) && base[3] >= '1' && base[3] <= '9';
}

}  // namespace

std::string PlainDestination(const std::string& typed)
{
    std::string plain;
    for (const char c : typed)
        if (c != '\\' || plain.empty() || plain.back() != '\\')
            plain += c;
    // "C:\" keeps its backslash, since "C:" alone means the current folder on that drive.
    const auto driveRoot = [&plain] { return plain.size() == 3 && plain[1] == ':'; };
    while (plain.size() > 1 && plain.back() == '\\' && !driveRoot())
        plain.pop_back();
    return plain;
}

std::optional<std::string> DestinationProblem(const std::string& destination)
{
    // Comes first, because the steps below rely on three characters being there.
    if (destination.size() < 3 || !IsDriveLetter(destination[0]) || destination[1] != ':' || destination[2] != '\\')
        return "Please give the destination directory as a full path with a drive letter, for example "
               "C:\\Program Files\\Orlisto.";
    const std::vector<std::string> names = Names(destination.substr(3));
    if (names.size() == 1 && names[0].empty())
        return "Please choose a folder for Orlisto, not the whole drive " + destination.substr(0, 2) + ".";
    for (const std::string& name : names) {
        // The cast matters where char is signed: the bytes of a non-ASCII letter in UTF-8 would be
        // negative and count as control characters.
        for (const char c : name)
            if (static_cast<uint8_t>(c) < 32 || std::string_view("<>:\"/|?*").find(c) != std::string_view::npos)
                return "A folder name cannot contain any of the characters < > : \" / | ? *. Please choose "
                       "another destination directory.";
        if (IsDeviceName(name))
            return "Windows keeps the name " + name +
                   " for a device: it cannot name a folder. Please choose "
                   "another destination directory.";
        // The test for an empty name guards back(), which is undefined on an empty string.
        if (!name.empty() && (name.back() == '.' || name.back() == ' '))
            return "A folder name cannot end in a dot or a blank. Please choose another destination directory.";
    }
    // Counted in UTF-16 units, not bytes: "ü" is two bytes here but counts as one. A length of 219
    // passes, 220 does not.
    if (util::Utf8ToUtf16Shown(destination).size() > kMostDestinationLength)
        return "The destination directory is too long: it may have at most " + std::to_string(kMostDestinationLength) +
               " characters.";
    return std::nullopt;
}
