/*
 * Turns manifest text into container entries and stops with a ManifestError at the first line it
 * cannot use. ReadManifest numbers the lines, passes those with content to ParseLine and refuses
 * repeated base names itself. CheckInstallSet is a separate step that compares a finished list
 * with the fixed set of names.
 */
#include "tools/Manifest.h"

#include "container/ContainerFormat.h"
#include "platform/util/Trim.h"
#include "tools/Container.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Splits off the first blank-separated word of s.
std::string_view NextWord(std::string_view& s)
{
    s = util::Trim(s);
    // The last word has no blank after it; min then turns npos into the full length, and s ends up
    // empty.
    const auto end = std::min(s.find_first_of(" \t"), s.size());
    const std::string_view word = s.substr(0, end);
    s = s.substr(end);
    return word;
}

ManifestEntry ParseLine(std::string_view line, const std::string& where, const fs::path& productDir)
{
    ManifestEntry entry;
    entry.baseName = std::string(NextWord(line));
    const std::string product(NextWord(line));
    const std::string_view kindText = NextWord(line);
    entry.targetName = std::string(util::Trim(line));
    // Missing columns show up here whichever they are, because the words shift left: "a b 3"
    // leaves nothing for the target name.
    if (entry.targetName.empty())
        throw ManifestError(where + ": expected \"base  product-file  kind  target name\"");

    try {
        entry.kind = ParseTargetKind(kindText);
        CheckTargetName(entry.baseName, "the base name");
        CheckTargetName(entry.targetName);
        if (!ContainerNameBytes(entry.targetName))
            throw std::invalid_argument("the target name \"" + entry.targetName +
                                        "\" holds a letter that Windows-1252, the containers' code page, lacks");
    } catch (const std::invalid_argument& e) {
        // The checks know nothing of the manifest, so their message gets its file and line here.
        throw ManifestError(where + ": " + e.what());
    }
    // An absolute product path replaces productDir altogether, which is how operator/ joins paths.
    entry.productFile = productDir / fs::path(product);
    return entry;
}

}  // namespace

std::vector<ManifestEntry> ReadManifest(const fs::path& manifest, const fs::path& productDir)
{
    std::ifstream in(manifest);
    if (!in)
        throw ManifestError(manifest.string() + ": cannot open the manifest");
    std::vector<ManifestEntry> entries;
    std::map<std::string, size_t> lineOfBase;
    std::string line;
    // The count rises for blank and comment lines too, so messages give the line's true place in
    // the file.
    for (size_t number = 1; std::getline(in, line); ++number) {
        const std::string_view text = util::Trim(line);
        if (text.empty() || text.front() == '#')
            continue;
        const std::string where = manifest.string() + ":" + std::to_string(number);
        ManifestEntry entry = ParseLine(text, where, productDir);
        const auto [seen, fresh] = lineOfBase.emplace(entry.baseName, number);
        if (!fresh)
            throw ManifestError(where + ": duplicate base name \"" + entry.baseName + "\" (first on line " +
                                std::to_string(seen->second) + ")");
        entries.push_back(std::move(entry));
    }
    // getline ends the loop both at the end of the file and on a read error; bad() singles out the
    // error, so a partly read manifest is not returned.
    if (in.bad())
        throw ManifestError(manifest.string() + ": cannot read the manifest");
    return entries;
}

// Collects the names before throwing, so one message lists all that are missing, or else all that
// are unknown. A repeated name passes here; ReadManifest refuses it earlier.
void CheckInstallSet(const std::vector<ManifestEntry>& entries)
{
    std::string missing;
    for (const std::string_view base : kContainerBaseNames)
        if (std::none_of(entries.begin(), entries.end(), [&](const ManifestEntry& e) { return e.baseName == base; }))
            missing.append(" ").append(base);
    std::string unknown;
    for (const ManifestEntry& entry : entries)
        if (std::find(kContainerBaseNames.begin(), kContainerBaseNames.end(), entry.baseName) == kContainerBaseNames.end())
            unknown.append(" ").append(entry.baseName);
    if (!missing.empty())
        throw ManifestError("the manifest lacks containers that the setup program unpacks:" + missing);
    if (!unknown.empty())
        throw ManifestError("the manifest names containers that the setup program never unpacks:" + unknown);
}
