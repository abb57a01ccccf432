/*
 * Matches names against patterns of * and ?, filters a folder listing by attribute bits, and
 * deletes a folder's files through that filter. The file system does the listing, so the filter
 * looks only at attributes.
 */
#include "platform/sys/FileSystem.h"

#include "platform/sys/AsciiCase.h"

namespace sys {

namespace {

bool MatchFrom(const std::string& name, size_t n, const std::string& pattern, size_t p)
{
    while (p < pattern.size()) {
        const char c = pattern[p];
        if (c == '*') {
            while (p < pattern.size() && pattern[p] == '*')
                ++p;
            if (p == pattern.size())
                return true;
            // The star may take zero or more characters: for "a*c" and "abc" the rest "c" is tried
            // at "bc", then at "c", where it matches.
            for (size_t k = n; k <= name.size(); ++k)
                if (MatchFrom(name, k, pattern, p))
                    return true;
            return false;
        }
        if (n == name.size())
            return false;
        if (c != '?' && AsciiLower(c) != AsciiLower(name[n]))
            return false;
        ++n;
        ++p;
    }
    return n == name.size();
}

}  // namespace

bool MatchesWildcard(const std::string& name, const std::string& pattern)
{
    // On Windows a trailing ".*" also matches names without any dot.
    if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0 &&
        MatchesWildcard(name, pattern.substr(0, pattern.size() - 2)))
        return true;
    return MatchFrom(name, 0, pattern, 0);
}

std::vector<FoundFile> FindFiles(FileSystem& fs, const std::string& pattern, uint32_t mask)
{
    // Only these four bits can shut an entry out, and only where the mask lacks them; read-only
    // and archive files pass under every mask.
    const uint32_t excluded = ~mask & (kAttrHidden | kAttrSystem | kAttrVolume | kAttrDirectory);
    std::vector<FoundFile> found;
    for (FoundFile& entry : fs.List(pattern))
        if ((entry.attributes & excluded) == 0)
            found.push_back(std::move(entry));
    return found;
}

void DeletePlainFiles(FileSystem& fs, const std::string& folder, const std::string& keep)
{
    // The folder must end in a backslash, as names are joined straight onto it.
    for (const FoundFile& file : FindFiles(fs, folder + "*.*", kPlainFiles)) {
        const std::string path = folder + file.name;
        if (path == keep)
            continue;
        // Delete fails on read-only files, so the attributes are cleared first.
        fs.SetAttributes(path, 0);
        fs.Delete(path);
    }
}

}  // namespace sys
