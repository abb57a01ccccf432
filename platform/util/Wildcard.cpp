/*
 * Walks name and pattern side by side, and at a star tries the rest of the pattern against each
 * remainder of the name by recursion.
 */
#include "platform/util/Wildcard.h"

#include "platform/util/AsciiCase.h"
#include "platform/util/Utf8.h"

namespace util {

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
            // Starting at n lets the star stand for nothing, and ending at name.size() lets it
            // take the whole rest.
            for (size_t k = n; k <= name.size(); ++k)
                if (MatchFrom(name, k, pattern, p))
                    return true;
            return false;
        }
        if (n == name.size())
            return false;
        if (c == '?') {  // one character, however many bytes it takes
            n += CharacterLength(name, n);
        } else {
            if (AsciiLower(c) != AsciiLower(name[n]))
                return false;
            ++n;
        }
        ++p;
    }
    // The pattern is used up, so the name must be too: "a" does not match "ab".
    return n == name.size();
}

}  // namespace

// For "*.*" the shortened pattern "*" is tried first and matches any name; for "a.*" the name "a"
// matches shortened, "a.txt" only in full.
bool MatchesWildcard(const std::string& name, const std::string& pattern)
{
    // On Windows a trailing ".*" also matches names without any dot.
    if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0 &&
        MatchesWildcard(name, pattern.substr(0, pattern.size() - 2)))
        return true;
    return MatchFrom(name, 0, pattern, 0);
}

}  // namespace util
