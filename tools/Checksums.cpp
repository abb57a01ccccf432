/*
 * Computes SHA-256 digests, writes out a folder's checksum list as text and compares a folder with
 * its stored list. Both directions take the folder's names from FolderNames, which leaves out the
 * list itself, as it cannot hold its own digest. The check goes through the list first and the
 * folder second, so it finds lost and changed files as well as extra ones. Differences are
 * collected, while an unreadable or malformed list throws.
 */
#include "tools/Checksums.h"

#include "tools/Container.h"

#include <cryptopp/files.h>
#include <cryptopp/hex.h>
#include <cryptopp/sha.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

constexpr size_t kDigestDigits = 2 * CryptoPP::SHA256::DIGESTSIZE;

// Upper-case digits are refused because digests are later compared as plain strings with the
// lower-case output of FileSha256Hex.
bool IsLowerHex(const std::string& text)
{
    return text.size() == kDigestDigits &&
           std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The list's lines by name; throws std::runtime_error for a line that is not "<digest>  <name>".
std::map<std::string, std::string> ReadList(const fs::path& list)
{
    std::ifstream in(list, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read the checksum list " + list.string());
    std::map<std::string, std::string> digests;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        // Drops what a CRLF line end leaves behind, which would otherwise become part of the file
        // name.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // A short line yields a short digest, which fails the length test before the positions
        // behind it are looked at. With 64 digits and two separators the name starts at position
        // 66, so a line needs at least 67 characters; an empty line is refused too.
        const std::string digest = line.substr(0, kDigestDigits);
        // sha256sum marks a file read in binary mode with '*' in place of the second space.
        if (!IsLowerHex(digest) || line.size() <= kDigestDigits + 2 || line[kDigestDigits] != ' ' ||
            (line[kDigestDigits + 1] != ' ' && line[kDigestDigits + 1] != '*'))
            throw std::runtime_error(list.string() + " line " + std::to_string(number) +
                                     " is not \"<SHA-256>  <file name>\"");
        const std::string name = line.substr(kDigestDigits + 2);
        // emplace keeps the first entry and reports false for a name already present, even if both
        // lines carry the same digest.
        if (!digests.emplace(name, digest).second)
            throw std::runtime_error(list.string() + " names " + name + " twice");
    }
    return digests;
}

// The names of the folder's entries but the list itself; subfolders included.
std::vector<std::string> FolderNames(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (entry.path().filename() != kChecksumListName)
            names.push_back(entry.path().filename().string());
    // The directory iterator has no fixed order; sorting gives the same list text for the same
    // files. The order is by byte value, so "B.zip" comes before "a.zip".
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

std::string FileSha256Hex(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + file.string());
    std::string hex;
    CryptoPP::SHA256 sha;
    // The true makes the source read the whole stream within its constructor, so hex is complete
    // on the next line. Each filter owns the one attached to it, while sha is only borrowed.
    CryptoPP::FileSource(in, true, new CryptoPP::HashFilter(sha, new CryptoPP::HexEncoder(new CryptoPP::StringSink(hex), false)));
    return hex;
}

std::string ChecksumListText(const fs::path& folder)
{
    std::string list;
    for (const std::string& name : FolderNames(folder)) {
        if (!fs::is_regular_file(folder / name))
            throw std::runtime_error(folder.string() + " holds " + name + ", which is not a file of a distribution");
        list += FileSha256Hex(folder / name) + "  " + name + "\n";
    }
    return list;
}

ChecksumCheck CheckChecksumList(const fs::path& folder)
{
    const std::map<std::string, std::string> listed = ReadList(folder / kChecksumListName);
    ChecksumCheck check;
    for (const auto& [name, digest] : listed) {
        try {
            // Comes before the name is joined to the folder, since a name like "../x" would lead
            // out of it.
            CheckTargetName(name, "the listed name");
        } catch (const std::invalid_argument& e) {
            check.problems.push_back(name + ": " + e.what());
            continue;
        }
        const fs::path file = folder / name;
        if (!fs::is_regular_file(file))
            check.problems.push_back(name + ": listed, but not in the folder");
        else if (FileSha256Hex(file) != digest)
            check.problems.push_back(name + ": its SHA-256 differs from the list's");
        else
            check.sound.push_back(name);
    }
    // Names refused or mismatched above are still in listed, so they are not reported a second
    // time here.
    for (const std::string& name : FolderNames(folder))
        if (listed.count(name) == 0)
            check.problems.push_back(name + ": in the folder, but not in the list");
    return check;
}
