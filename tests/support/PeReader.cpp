#include "support/PeReader.h"

#include "platform/util/AsciiCase.h"

#include <algorithm>
#include <string>
#include <vector>

namespace testpe {

namespace {

constexpr uint16_t kPe32Magic = 0x10B;
constexpr uint16_t kPe32PlusMagic = 0x20B;
constexpr uint16_t kFileDll = 0x2000;
constexpr uint32_t kExportDirectory = 0;
constexpr uint32_t kImportDirectory = 1;
constexpr uint32_t kResourceDirectory = 2;
constexpr uint32_t kRtManifest = 24;
constexpr uint32_t kSubdirectoryBit = 0x80000000;

struct Section {
    uint32_t rva;
    uint32_t size;  // of its data in the file
    uint32_t rawOffset;
};

class Image {
public:
    explicit Image(const std::string& bytes) : bytes_(bytes) {}

    bool Has(uint64_t offset, uint64_t size) const
    {
        return offset <= bytes_.size() && size <= bytes_.size() - offset;
    }
    uint16_t U16(uint64_t offset) const
    {
        return static_cast<uint16_t>(Byte(offset) | Byte(offset + 1) << 8);
    }
    uint32_t U32(uint64_t offset) const { return uint32_t{U16(offset)} | uint32_t{U16(offset + 2)} << 16; }

    void AddSection(const Section& section) { sections_.push_back(section); }

    // The file offset of `size` bytes at `rva`, when they lie in one section's data.
    std::optional<uint64_t> Map(uint64_t rva, uint64_t size) const
    {
        for (const Section& s : sections_)
            if (rva >= s.rva && rva - s.rva <= s.size && size <= s.size - (rva - s.rva) &&
                Has(s.rawOffset + (rva - s.rva), size))
                return s.rawOffset + (rva - s.rva);
        return std::nullopt;
    }

    std::optional<std::string> String(uint64_t rva) const
    {
        const auto mapped = Map(rva, 1);
        if (!mapped)
            return std::nullopt;
        const auto at = static_cast<size_t>(*mapped);  // within the bytes
        const size_t end = bytes_.find('\0', at);
        if (end == std::string::npos)
            return std::nullopt;
        return bytes_.substr(at, end - at);
    }

    // Bytes that Has() found within the image.
    std::string Bytes(uint64_t offset, uint64_t size) const
    {
        return bytes_.substr(static_cast<size_t>(offset), static_cast<size_t>(size));
    }

private:
    uint32_t Byte(uint64_t offset) const { return Has(offset, 1) ? static_cast<uint8_t>(bytes_[static_cast<size_t>(offset)]) : 0; }

    const std::string& bytes_;
    std::vector<Section> sections_;
};


bool ReadImports(const Image& image, uint32_t rva, PeFacts& facts)
{
    constexpr uint32_t kDescriptorSize = 20;
    for (uint64_t entry = rva;; entry += kDescriptorSize) {
        const auto at = image.Map(entry, kDescriptorSize);
        if (!at)
            return false;
        const uint32_t nameRva = image.U32(*at + 12);
        if (nameRva == 0)
            return true;
        const auto name = image.String(nameRva);
        if (!name)
            return false;
        facts.imports.insert(util::AsciiLower(*name));
    }
}

bool ReadExports(const Image& image, uint32_t rva, PeFacts& facts)
{
    const auto at = image.Map(rva, 40);
    if (!at)
        return false;
    const uint32_t count = image.U32(*at + 24);
    const auto names = image.Map(image.U32(*at + 32), uint64_t{count} * 4);
    if (count != 0 && !names)
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        const auto name = image.String(image.U32(*names + i * 4ULL));
        if (!name)
            return false;
        facts.exports.insert(*name);
    }
    return true;
}

// The data field of the entry with ID `id` of the resource directory at
// `directory` (relative to the resource root), or of its first ID entry.
std::optional<uint32_t> ResourceEntry(const Image& image, uint32_t root, uint32_t directory,
                                      std::optional<uint32_t> id)
{
    const auto head = image.Map(uint64_t{root} + directory, 16);
    if (!head)
        return std::nullopt;
    const uint32_t named = image.U16(*head + 12);
    const uint32_t total = named + image.U16(*head + 14);
    const auto entries = image.Map(uint64_t{root} + directory + 16, total * 8ULL);
    if (!entries)
        return std::nullopt;
    for (uint32_t i = named; i < total; ++i)
        if (!id || image.U32(*entries + i * 8ULL) == *id)
            return image.U32(*entries + i * 8ULL + 4);
    return std::nullopt;
}

std::string ReadManifest(const Image& image, uint32_t root)
{
    const auto type = ResourceEntry(image, root, 0, kRtManifest);
    if (!type || !(*type & kSubdirectoryBit))
        return {};
    const auto name = ResourceEntry(image, root, *type & ~kSubdirectoryBit, 1);
    if (!name || !(*name & kSubdirectoryBit))
        return {};
    const auto language = ResourceEntry(image, root, *name & ~kSubdirectoryBit, std::nullopt);
    if (!language || (*language & kSubdirectoryBit))
        return {};
    const auto data = image.Map(uint64_t{root} + *language, 16);
    if (!data)
        return {};
    const auto text = image.Map(image.U32(*data), image.U32(*data + 4));
    return text ? image.Bytes(*text, image.U32(*data + 4)) : std::string();
}

}  // namespace

std::optional<PeFacts> ReadPeFacts(const std::string& bytes)
{
    Image image(bytes);
    if (!image.Has(0, 64) || bytes[0] != 'M' || bytes[1] != 'Z')
        return std::nullopt;
    const uint64_t pe = image.U32(0x3C);
    if (!image.Has(pe, 24 + 2) || image.U32(pe) != 0x00004550)  // "PE\0\0"
        return std::nullopt;

    PeFacts facts;
    facts.machine = image.U16(pe + 4);
    const uint16_t sectionCount = image.U16(pe + 6);
    const uint16_t optionalSize = image.U16(pe + 20);
    facts.dll = (image.U16(pe + 22) & kFileDll) != 0;
    const uint64_t optional = pe + 24;
    const uint16_t magic = image.U16(optional);
    if (magic != kPe32Magic && magic != kPe32PlusMagic)
        return std::nullopt;
    facts.pe32Plus = magic == kPe32PlusMagic;
    facts.subsystem = image.U16(optional + 68);
    // NumberOfRvaAndSizes, then the data directories of 8 bytes each.
    const uint64_t countAt = optional + (facts.pe32Plus ? 108 : 92);
    const uint32_t directories = image.U32(countAt);
    if (!image.Has(optional, optionalSize) || countAt + 4 + uint64_t{directories} * 8 > optional + optionalSize)
        return std::nullopt;
    const auto directory = [&](uint32_t index) {
        return index < directories ? image.U32(countAt + 4 + index * 8ULL) : 0;
    };

    const uint64_t table = optional + optionalSize;
    if (!image.Has(table, uint64_t{sectionCount} * 40))
        return std::nullopt;
    // A long section name is "/" and the decimal offset of the name in the
    // string table, which follows the symbol table.
    const uint64_t strings = image.U32(pe + 12) + uint64_t{image.U32(pe + 16)} * 18;
    for (uint16_t i = 0; i < sectionCount; ++i) {
        const uint64_t header = table + i * 40ULL;
        image.AddSection({image.U32(header + 12), image.U32(header + 16), image.U32(header + 20)});
        std::string name = image.Bytes(header, 8);
        name = name.substr(0, name.find('\0'));
        if (name.size() > 1 && name[0] == '/' && name.find_first_not_of("0123456789", 1) == std::string::npos) {
            const uint64_t at = strings + std::stoull(name.substr(1));
            name = image.Has(at, 1) ? image.Bytes(at, std::min<uint64_t>(256, bytes.size() - at)) : "";
            name = name.substr(0, name.find('\0'));
        }
        facts.sections.insert(name);
        if (name == ".gnu_debuglink" && image.Has(image.U32(header + 20), image.U32(header + 16))) {
            const std::string link = image.Bytes(image.U32(header + 20), image.U32(header + 16));
            facts.debugLinkFile = link.substr(0, link.find('\0'));
            const size_t crcAt = (facts.debugLinkFile.size() + 1 + 3) / 4 * 4;
            if (crcAt + 4 <= link.size())
                facts.debugLinkCrc = Image(link).U32(crcAt);
        }
    }

    if (directory(kImportDirectory) != 0 && !ReadImports(image, directory(kImportDirectory), facts))
        return std::nullopt;
    if (directory(kExportDirectory) != 0 && !ReadExports(image, directory(kExportDirectory), facts))
        return std::nullopt;
    if (directory(kResourceDirectory) != 0)
        facts.manifest = ReadManifest(image, directory(kResourceDirectory));
    return facts;
}

}  // namespace testpe
