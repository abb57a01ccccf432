/*
 * Reads a PE image from a string and gathers what the tests compare into one PeFacts. ReadPeFacts
 * opens the image, copies the header values, walks the sections and then follows the import and
 * export directories through the two helpers. A helper that meets an unreadable table returns
 * false, and the facts gathered so far are dropped.
 */
#include "support/PeReader.h"

#include "platform/util/AsciiCase.h"
#include "platform/winformats/PeImage.h"

#include <sstream>

namespace testpe {

namespace {

using sys::winformats::PeImage;
using sys::winformats::PeU32;

constexpr uint16_t kFileDll = 0x2000;

// The table has no count: it ends at a descriptor without a name. If that never comes, the walk
// ends with false once a descriptor cannot be mapped or read.
bool ReadImports(const PeImage& image, uint32_t rva, PeFacts& facts)
{
    constexpr uint32_t kDescriptorSize = 20;
    // 64 bits wide, so that an address near the top of the 32-bit range does not wrap round to the
    // start.
    for (uint64_t entry = rva;; entry += kDescriptorSize) {
        const auto at = image.Map(entry, kDescriptorSize);
        const auto descriptor = at ? image.Read(*at, kDescriptorSize) : std::nullopt;
        if (!descriptor)
            return false;
        const uint32_t nameRva = PeU32(*descriptor, 12);
        if (nameRva == 0)
            return true;
        const auto name = image.TextAt(nameRva);
        if (!name)
            return false;
        // Library names are compared without case on Windows; lower case lets the tests look up
        // one spelling.
        facts.imports.insert(util::AsciiLower(*name));
    }
}

bool ReadExports(const PeImage& image, uint32_t rva, PeFacts& facts)
{
    const auto at = image.Map(rva, 40);
    const auto directory = at ? image.Read(*at, 40) : std::nullopt;
    if (!directory)
        return false;
    // This counts the names, so a function exported by ordinal only does not appear in the facts.
    const uint32_t count = PeU32(*directory, 24);
    const auto namesAt = image.Map(PeU32(*directory, 32), uint64_t{count} * 4);
    const auto names = namesAt ? image.Read(*namesAt, uint64_t{count} * 4) : std::nullopt;
    // With no names the table's address may be anything; the loop then never touches it.
    if (count != 0 && !names)
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        const auto name = image.TextAt(PeU32(*names, i * 4));
        if (!name)
            return false;
        facts.exports.insert(*name);
    }
    return true;
}

}  // namespace

std::optional<PeFacts> ReadPeFacts(const std::string& bytes)
{
    std::istringstream file(bytes);
    const auto image = PeImage::Open(file);
    if (!image)
        return std::nullopt;

    PeFacts facts;
    facts.machine = image->Machine();
    facts.dll = (image->Characteristics() & kFileDll) != 0;
    facts.pe32Plus = image->Pe32Plus();
    facts.subsystem = image->Subsystem();
    for (const PeImage::Section& section : image->Sections()) {
        facts.sections.insert(section.name);
        if (section.name != ".gnu_debuglink")
            continue;
        // The debug file's name, then its CRC-32 at the next 4-byte boundary.
        const std::string link = image->Read(section.rawOffset, section.rawSize).value_or("");
        // Without a null the whole section is the name, and the CRC's place then lies past the
        // end.
        facts.debugLinkFile = link.substr(0, link.find('\0'));
        // The name's null is counted before rounding up: a name of 9 characters puts the CRC at
        // 12, one of 12 characters at 16.
        const size_t crcAt = (facts.debugLinkFile.size() + 1 + 3) / 4 * 4;
        if (crcAt + 4 <= link.size())
            facts.debugLinkCrc = PeU32(link, crcAt);
    }

    using namespace sys::winformats;
    // An address of 0 means that the image has no such table, which is no failure.
    if (const uint32_t imports = image->DataDirectory(kPeImportDirectory).rva;
        imports != 0 && !ReadImports(*image, imports, facts))
        return std::nullopt;
    if (const uint32_t exports = image->DataDirectory(kPeExportDirectory).rva;
        exports != 0 && !ReadExports(*image, exports, facts))
        return std::nullopt;
    if (const auto manifest = image->FindResource(kRtManifest, 1))
        facts.manifest = image->Read(manifest->first, manifest->second).value_or("");
    return facts;
}

}  // namespace testpe
