/*
 * Turns an install's changes into the journal's lines and such lines back into changes. On the way
 * out, JournalLine, BoundsLine and CommitLine put their fields in order and Line escapes them and
 * adds the checksum. On the way in, ReadJournalText splits the text, Fields checks and unescapes a
 * line, Entry gives the fields their meaning, and WithinBounds has the last word on each change.
 * Writing and reading share the name tables and the order of fields, so a change to one side needs
 * the same change to the other.
 */
#include "install/JournalText.h"

#include <cryptopp/crc.h>

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace {

using Kind = JournalEntry::Kind;

// Used in both directions. A renamed word would make lines already on disk unreadable, and a new
// kind needs a row here as well as a case in Entry and JournalLine.
const std::pair<Kind, const char*> kKindNames[] = {
    {Kind::Folder, "folder"}, {Kind::File, "file"}, {Kind::Move, "move"}, {Kind::Key, "key"}, {Kind::Plugin, "plugin"},
};
const std::pair<sys::RootKey, const char*> kRootNames[] = {{sys::RootKey::ClassesRoot, "HKCR"},
                                                           {sys::RootKey::CurrentUser, "HKCU"},
                                                           {sys::RootKey::LocalMachine, "HKLM"},
                                                           {sys::RootKey::Users, "HKU"}};

constexpr char kBoundsName[] = "install";

std::string Hex(std::string_view bytes)
{
    std::string hex;
    char pair[3];
    for (const char c : bytes) {
        // The cast keeps a byte such as 0xE9 from being widened to a negative number, which would
        // print as more than two digits.
        std::snprintf(pair, sizeof pair, "%02X", static_cast<unsigned char>(c));
        hex += pair;
    }
    return hex;
}

std::optional<std::string> Unhex(std::string_view hex)
{
    // Two digits make a byte, so an odd count cannot be whole. No digits at all give an empty
    // string, not a failure, and so a registry value without data can be read back.
    if (hex.size() % 2 != 0)
        return std::nullopt;
    std::string bytes;
    for (size_t i = 0; i < hex.size(); i += 2) {
        unsigned value = 0;
        if (std::sscanf(std::string(hex.substr(i, 2)).c_str(), "%2X", &value) != 1)
            return std::nullopt;
        bytes += static_cast<char>(value);
    }
    return bytes;
}

std::string Escaped(std::string_view field)
{
    std::string out;
    // The percent sign has to be escaped too, or a field that really holds "%09" would come back
    // as a tab: "50%" is written as "50%25".
    for (const char c : field)
        out += c == '%' || c == '\t' || c == '\n' || c == '\r' ? "%" + Hex(std::string_view(&c, 1)) : std::string(1, c);
    return out;
}

std::optional<std::string> Unescaped(std::string_view field)
{
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '%') {
            out += field[i];
            continue;
        }
        // Two characters must follow the percent sign. In "a%09b" it stands at 1, the digits at 2
        // and 3, and the loop goes on at 4 with "b".
        const auto byte = i + 2 < field.size() ? Unhex(field.substr(i + 1, 2)) : std::nullopt;
        if (!byte)
            return std::nullopt;
        out += *byte;
        i += 2;
    }
    return out;
}

std::string Crc(std::string_view text)
{
    CryptoPP::CRC32 crc;
    crc.Update(reinterpret_cast<const CryptoPP::byte*>(text.data()), text.size());
    CryptoPP::byte digest[CryptoPP::CRC32::DIGESTSIZE];
    crc.Final(digest);
    return Hex(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

std::string Line(const std::vector<std::string>& fields)
{
    std::string line;
    for (const std::string& field : fields)
        line += Escaped(field) + "\t";
    // The checksum covers the tab after the last field as well, so the commit line is "commit", a
    // tab, eight hex digits and a line break.
    return line + Crc(line) + "\n";
}

// A whole line's fields; nothing for a line whose checksum does not hold.
std::optional<std::vector<std::string>> Fields(std::string_view line)
{
    // The checksum is hex digits only, so the last tab of a line stands right before it.
    const size_t cut = line.rfind('\t');
    if (cut == std::string_view::npos || line.substr(cut + 1) != Crc(line.substr(0, cut + 1)))
        return std::nullopt;
    // Every field ends in a tab, the last in the one before the checksum.
    std::vector<std::string> fields;
    // The tab at cut ends the last field, so the search finds one each time. Two tabs in a row
    // give an empty field, as for a file with nothing kept aside, and a line that passes has at
    // least one field.
    for (size_t start = 0; start <= cut;) {
        const size_t end = line.find('\t', start);
        auto field = Unescaped(line.substr(start, end - start));
        if (!field)
            return std::nullopt;
        fields.push_back(std::move(*field));
        start = end + 1;
    }
    return fields;
}

// The caller makes sure that there is a first field. The count of fields is checked for each kind
// before they are read, so a line with a good checksum but the wrong shape yields nothing.
std::optional<JournalEntry> Entry(const std::vector<std::string>& fields)
{
    JournalEntry entry;
    const auto kind = std::find_if(std::begin(kKindNames), std::end(kKindNames),
                                   [&fields](const auto& named) { return fields[0] == named.second; });
    if (kind == std::end(kKindNames))
        return std::nullopt;
    entry.kind = kind->first;
    switch (entry.kind) {
    case Kind::Folder:
    case Kind::Plugin:
        if (fields.size() != 2)
            return std::nullopt;
        entry.path = fields[1];
        return entry;
    case Kind::File:
    case Kind::Move:
        if (fields.size() != 3)
            return std::nullopt;
        entry.path = fields[1];
        (entry.kind == Kind::File ? entry.kept : entry.from) = fields[2];
        return entry;
    case Kind::Key: {
        // Four fields stand before the values: kind, root, path and whether the key existed. Each
        // value then adds its name, type and data, so 4, 7 or 10 fields are whole and 8 are not.
        if (fields.size() < 4 || (fields.size() - 4) % 3 != 0)
            return std::nullopt;
        const auto root = std::find_if(std::begin(kRootNames), std::end(kRootNames),
                                       [&fields](const auto& named) { return fields[1] == named.second; });
        if (root == std::end(kRootNames))
            return std::nullopt;
        entry.root = root->first;
        entry.path = fields[2];
        entry.existed = fields[3] == "1";
        for (size_t i = 4; i < fields.size(); i += 3) {
            const std::string& type = fields[i + 1];
            uint32_t number = 0;
            const auto [end, error] = std::from_chars(type.data(), type.data() + type.size(), number);
            const auto data = Unhex(fields[i + 2]);
            // The type must be a decimal number to its last character and fit 32 bits, so "1x" is
            // refused. One bad value drops the whole key, so it is not restored in part.
            if (type.empty() || error != std::errc() || end != type.data() + type.size() || !data)
                return std::nullopt;
            entry.values.push_back({fields[i], {number, *data}});
        }
        return entry;
    }
    }
    return std::nullopt;
}

std::string RootName(sys::RootKey root)
{
    const auto named = std::find_if(std::begin(kRootNames), std::end(kRootNames),
                                    [root](const auto& name) { return name.first == root; });
    // The search has to succeed: a root that an entry can hold needs its row in kRootNames.
    return named->second;
}

// What a change names, as the user would look for it.
std::string Named(const JournalEntry& entry)
{
    return entry.kind == Kind::Key ? RootName(entry.root) + "\\" + entry.path : entry.path;
}

}  // namespace

std::string JournalLine(const JournalEntry& entry)
{
    const auto kind = std::find_if(std::begin(kKindNames), std::end(kKindNames),
                                   [&entry](const auto& named) { return named.first == entry.kind; });
    // The order of the fields below is the one Entry reads by position.
    std::vector<std::string> fields = {kind->second};
    switch (entry.kind) {
    case Kind::Folder:
    case Kind::Plugin:
        fields.push_back(entry.path);
        break;
    case Kind::File:
        fields.insert(fields.end(), {entry.path, entry.kept});
        break;
    case Kind::Move:
        fields.insert(fields.end(), {entry.path, entry.from});
        break;
    case Kind::Key: {
        fields.insert(fields.end(), {RootName(entry.root), entry.path, entry.existed ? "1" : "0"});
        for (const sys::NamedRegValue& value : entry.values)
            fields.insert(fields.end(), {value.name, std::to_string(value.value.type), Hex(value.value.data)});
        break;
    }
    }
    return Line(fields);
}

std::string CommitLine()
{
    return Line({"commit"});
}

std::string BoundsLine(const JournalBounds& bounds)
{
    // An empty Start-menu folder still takes its field, because the reader expects exactly three.
    return Line({kBoundsName, bounds.destination, bounds.startMenuFolder});
}

JournalText ReadJournalText(std::string_view text, const std::vector<std::string>& systemFolders)
{
    JournalText journal;
    // A text over the limit is refused whole, before any line of it is split or checked.
    if (text.size() > kMostJournalSize) {
        journal.skipped.push_back("the journal is larger than an install writes");
        return journal;
    }
    std::vector<std::string_view> lines;
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string_view::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));  // a last line without its break was cut short
    // A text without a single line break ends here, with no changes and nothing reported as
    // skipped.
    if (lines.empty())
        return journal;
    const auto first = Fields(lines[0]);
    // Without the bounds no later line can be judged, so a damaged first line ends the reading.
    if (!first || first->size() != 3 || (*first)[0] != kBoundsName) {
        journal.skipped.push_back("the journal does not say where the install went");
        return journal;
    }
    journal.bounds = {(*first)[1], (*first)[2]};
    if (const auto problem = BoundsProblem(journal.bounds, systemFolders)) {
        journal.skipped.push_back("the journal is no install's: " + *problem);
        return journal;
    }
    for (size_t n = 1; n < lines.size(); ++n) {
        const auto fields = Fields(lines[n]);
        auto entry = fields && !fields->empty() ? Entry(*fields) : std::nullopt;
        // This has to be tested before the missing entry, since Entry knows no kind named "commit"
        // and the line would otherwise be told as unreadable.
        if (fields && fields->size() == 1 && (*fields)[0] == "commit")
            journal.committed = true;
        else if (!entry)
            journal.skipped.push_back("line " + std::to_string(n + 1) + " does not read");
        else if (!WithinBounds(journal.bounds, *entry))
            journal.skipped.push_back("line " + std::to_string(n + 1) + " names " + Named(*entry) +
                                      ", which is no install's");
        else
            journal.entries.push_back(std::move(*entry));
    }
    return journal;
}
