/*
 * Finds and changes entries in INI text without touching any file. Both public functions cut the
 * text into lines, follow which section they are in and stop at the section line after the first
 * match. Reading returns a cleaned and capped value, while writing splices the new value or line
 * into a copy of the text. The lines are views with offsets into the caller's text, which must
 * outlive them.
 */
#include "platform/vcl/IniText.h"

#include "platform/util/AsciiCase.h"
#include "platform/util/Trim.h"
#include "platform/util/Utf8.h"

#include <vector>

namespace vcl {

namespace {

// What names and values are trimmed of: spaces and tabs.
constexpr std::string_view kBlanks = " \t";

constexpr size_t kMaxValue = 2047;

// For a last line without an ending, end and next are both the text's size; IniWriteString tells
// that case by comparing them.
struct Line {
    std::string_view content;  // without its line ending
    size_t end = 0;            // offset of the line ending in the text
    size_t next = 0;           // offset of the next line
};

std::vector<Line> SplitLines(std::string_view text)
{
    std::vector<Line> lines;
    // "a\r\nb" gives "a" with end 1 and next 3, then "b" with end and next 4.
    for (size_t pos = 0; pos < text.size();) {
        const size_t lf = text.find('\n', pos);
        const size_t next = lf == std::string_view::npos ? text.size() : lf + 1;
        size_t end = lf == std::string_view::npos ? text.size() : lf;
        if (end > pos && lf != std::string_view::npos && text[end - 1] == '\r')
            --end;
        lines.push_back({text.substr(pos, end - pos), end, next});
        pos = next;
    }
    return lines;
}

bool SameName(std::string_view a, std::string_view b)
{
    return util::EqualsIgnoringCase(util::Trim(a, kBlanks), util::Trim(b, kBlanks));
}

// The name of a "[section]" line.
std::optional<std::string_view> SectionName(std::string_view content)
{
    const std::string_view t = util::Trim(content, kBlanks);
    // The last bracket closes the name, so "[a]b]" names "a]b" and anything behind that bracket is
    // ignored.
    const size_t close = t.rfind(']');
    if (t.empty() || t.front() != '[' || close == std::string_view::npos)
        return std::nullopt;
    return t.substr(1, close - 1);
}

// The offset of the '=' of a "key=value" line.
std::optional<size_t> EntryEquals(std::string_view content)
{
    const std::string_view t = util::Trim(content, kBlanks);
    // Searched in the untrimmed line, because callers cut that line at the offset: "  a=1" gives
    // 3.
    const size_t equals = content.find('=');
    if (t.empty() || t.front() == ';' || t.front() == '[' || equals == std::string_view::npos)
        return std::nullopt;
    return equals;
}

// At most kMaxValue UTF-16 units, never part of a character.
std::string Capped(std::string_view s)
{
    size_t units = 0, end = 0;
    while (end < s.size()) {
        const size_t length = util::CharacterLength(s, end);
        // A character of four UTF-8 bytes takes two UTF-16 units, so at 2046 units it is left out
        // although one unit is still free.
        const size_t needed = length == 4 ? 2 : 1;
        if (units + needed > kMaxValue)
            break;
        units += needed;
        end += length;
    }
    return std::string(s.substr(0, end));
}

bool HasLineBreak(std::string_view s)
{
    return s.find_first_of("\r\n") != std::string_view::npos;
}

// The text's line ending, judged by its first line; CR LF for a text without any.
std::string LineEnding(std::string_view text)
{
    const size_t lf = text.find('\n');
    return lf != std::string_view::npos && (lf == 0 || text[lf - 1] != '\r') ? "\n" : "\r\n";
}

}  // namespace

std::string IniReadString(std::string_view text, std::string_view section, std::string_view key,
                          std::string_view defaultValue)
{
    bool inSection = false;
    for (const Line& line : SplitLines(text)) {
        if (const auto name = SectionName(line.content)) {
            // A later section of the same name is not consulted, even when the first one lacks the
            // key.
            if (inSection)
                break;  // only the first matching section counts
            inSection = SameName(*name, section);
            continue;
        }
        const auto equals = EntryEquals(line.content);
        if (!inSection || !equals || !SameName(line.content.substr(0, *equals), key))
            continue;
        std::string_view value = util::Trim(line.content.substr(*equals + 1), kBlanks);
        // Trimming came first, so blanks inside the quotes survive. A lone quote is too short to
        // be a pair and stays.
        if (value.size() >= 2 && value.front() == value.back() &&
            (value.front() == '"' || value.front() == '\''))
            value = value.substr(1, value.size() - 2);
        return Capped(value);
    }
    // For a default of blanks alone the search gives npos, and npos + 1 wraps to 0, which leaves
    // an empty string.
    return Capped(defaultValue.substr(0, defaultValue.find_last_not_of(" \t") + 1));
}

std::optional<std::string> IniWriteString(std::string_view text, std::string_view section,
                                          std::string_view key, std::string_view value)
{
    if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value))
        return std::nullopt;
    const std::string eol = LineEnding(text);
    const std::string entry = std::string(key) + "=" + std::string(value);

    bool inSection = false;
    std::optional<size_t> insertAt;  // behind the section's last non-blank line
    bool insertAfterEnding = true;   // false when that line is the text's last, without an ending
    for (const Line& line : SplitLines(text)) {
        const auto name = SectionName(line.content);
        if (name && inSection)
            break;
        if (name)
            inSection = SameName(*name, section);
        if (!inSection)
            continue;
        const auto equals = EntryEquals(line.content);
        if (equals && SameName(line.content.substr(0, *equals), key)) {
            // The content is a view into text, so the pointer difference is the line's offset. In
            // "[s]\r\nk=1\r\n" the entry starts at 5 and its '=' is at 1, so the value starts at
            // 7.
            const size_t valueStart =
                static_cast<size_t>(line.content.data() - text.data()) + *equals + 1;
            return std::string(text.substr(0, valueStart)) + std::string(value) +
                   std::string(text.substr(line.end));
        }
        // The section line itself counts here, so an empty section gets its first entry directly
        // below its heading. Blank lines before the next section stay behind the new entry.
        if (!util::Trim(line.content, kBlanks).empty()) {
            insertAt = line.next;
            insertAfterEnding = line.next > line.end;
        }
    }
    std::string out(text);
    if (insertAt) {
        out.insert(*insertAt, insertAfterEnding ? entry + eol : eol + entry + eol);
        return out;
    }
    // Ends an unfinished last line, so that the new heading starts a line of its own; an empty
    // text gets no blank line in front.
    if (!out.empty() && out.back() != '\n')
        out += eol;
    return out + "[" + std::string(section) + "]" + eol + entry + eol;
}

}  // namespace vcl
