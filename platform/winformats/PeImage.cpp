/*
 * Finds structures inside a PE file straight from a seekable stream. Open measures the stream and
 * has ReadHeaders follow the chain from the DOS header to the section table, filling sections_ and
 * directories_, which the later lookups work from. Those turn an RVA into a file offset with Map
 * and fetch the bytes through Read, which checks each range against size_. The lookups share one
 * stream and move its position, so threads must not use one image, or two images over one stream,
 * at the same time.
 */
#include "platform/winformats/PeImage.h"

#include <algorithm>
#include <istream>

namespace sys::winformats {

namespace {

constexpr uint16_t kPe32Magic = 0x10B;
constexpr uint16_t kPe32PlusMagic = 0x20B;
constexpr uint32_t kPeSignature = 0x00004550;  // "PE\0\0"
// Set in a resource entry's data field when the other 31 bits are the offset of a further
// directory, clear when they lead to a data entry.
constexpr uint32_t kSubdirectoryBit = 0x80000000;
constexpr uint64_t kSectionHeaderSize = 40;
constexpr uint64_t kSymbolSize = 18;
constexpr uint64_t kLongestName = 256;

}  // namespace

uint16_t PeU16(const std::string& bytes, size_t at)
{
    // The string must hold at least at + 2 bytes. The casts keep a byte such as 0xFF from widening
    // to a negative number and filling the upper bits. Bytes 34 12 give 0x1234.
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
}

uint32_t PeU32(const std::string& bytes, size_t at)
{
    return uint32_t{PeU16(bytes, at)} | uint32_t{PeU16(bytes, at + 2)} << 16;
}

PeImage::PeImage(std::istream& file) : file_(&file)
{
    // A stream left in a failed state would refuse to seek. If tellg fails, its -1 becomes size 0,
    // and ReadHeaders stops at its first Read.
    file.clear();
    file.seekg(0, std::ios::end);
    const std::streamoff end = file.tellg();
    size_ = end > 0 ? static_cast<uint64_t>(end) : 0;
}

std::optional<PeImage> PeImage::Open(std::istream& file)
{
    PeImage image(file);
    if (!image.ReadHeaders())
        return std::nullopt;
    return image;
}

bool PeImage::ReadHeaders()
{
    const auto dos = Read(0, 64);
    if (!dos || (*dos)[0] != 'M' || (*dos)[1] != 'Z')
        return false;
    // The field at 0x3C holds the offset of the PE signature. The 20-byte COFF header follows
    // those 4 bytes, so 24 are read at once.
    const uint64_t pe = PeU32(*dos, 0x3C);
    const auto coff = Read(pe, 24);
    if (!coff || PeU32(*coff, 0) != kPeSignature)
        return false;
    machine_ = PeU16(*coff, 4);
    const uint16_t sectionCount = PeU16(*coff, 6);
    // The count is widened first, because 18 times a 32-bit number may not fit in 32 bits.
    const uint64_t strings = PeU32(*coff, 12) + uint64_t{PeU32(*coff, 16)} * kSymbolSize;
    const uint16_t optionalSize = PeU16(*coff, 20);
    characteristics_ = PeU16(*coff, 22);

    const auto optional = Read(pe + 24, optionalSize);
    if (!optional || optionalSize < 2)
        return false;
    const uint16_t magic = PeU16(*optional, 0);
    if (magic != kPe32Magic && magic != kPe32PlusMagic)
        return false;
    pe32Plus_ = magic == kPe32PlusMagic;
    if (optionalSize >= 70)
        subsystem_ = PeU16(*optional, 68);
    // NumberOfRvaAndSizes, then the data directories of 8 bytes each, as
    // many as the header holds.
    const size_t countAt = pe32Plus_ ? 108 : 92;
    // Both the declared count and the room in the header limit the list. In a PE32 header of 224
    // bytes the entries start at 96, so 16 fit even if more are declared.
    if (countAt + 4 <= optionalSize) {
        const uint32_t count = PeU32(*optional, countAt);
        for (size_t at = countAt + 4; directories_.size() < count && at + 8 <= optionalSize; at += 8)
            directories_.push_back({PeU32(*optional, at), PeU32(*optional, at + 4)});
    }

    const auto table = Read(pe + 24 + optionalSize, sectionCount * kSectionHeaderSize);
    if (!table)
        return false;
    for (size_t header = 0; header < table->size(); header += kSectionHeaderSize) {
        std::string name = table->substr(header, 8);
        // The field is padded with NULs, but a name of eight characters has none; find then gives
        // npos and the whole field is kept.
        name = name.substr(0, name.find('\0'));
        // A long name is "/" and the decimal offset of the name in the string
        // table, which follows the symbol table.
        if (name.size() > 1 && name[0] == '/' && name.find_first_not_of("0123456789", 1) == std::string::npos) {
            // At most seven digits can follow the slash, so stoull can't overflow. The length is
            // cut to what is left of the file, as Read refuses a range that passes the end by even
            // one byte.
            const uint64_t at = strings + std::stoull(name.substr(1));
            const auto longName = at < size_ ? Read(at, std::min(kLongestName, size_ - at)) : std::nullopt;
            name = longName ? longName->substr(0, longName->find('\0')) : "";
        }
        sections_.push_back({name, PeU32(*table, header + 12), PeU32(*table, header + 16), PeU32(*table, header + 20)});
    }
    return true;
}

PeImage::Directory PeImage::DataDirectory(uint32_t index) const
{
    return index < directories_.size() ? directories_[index] : Directory{};
}

std::optional<std::string> PeImage::Read(uint64_t offset, uint64_t n) const
{
    // Comparing n with the remainder, not offset + n with the size, keeps a huge n from wrapping
    // around and passing.
    if (offset > size_ || n > size_ - offset)
        return std::nullopt;
    std::string bytes(static_cast<size_t>(n), '\0');
    file_->clear();
    file_->seekg(static_cast<std::streamoff>(offset));
    file_->read(bytes.data(), static_cast<std::streamsize>(n));
    if (file_->gcount() != static_cast<std::streamsize>(n))
        return std::nullopt;
    return bytes;
}

std::optional<uint64_t> PeImage::Map(uint64_t rva, uint64_t size) const
{
    for (const Section& s : sections_) {
        // Only data stored in the file counts, not the zero-filled rest of a section in memory.
        // With rva 0x1000, rawSize 0x200 and rawOffset 0x400, 16 bytes at 0x1010 map to 0x410,
        // while 0x200 bytes there don't fit.
        if (rva >= s.rva && rva - s.rva <= s.rawSize && size <= s.rawSize - (rva - s.rva)) {
            const uint64_t offset = s.rawOffset + (rva - s.rva);
            if (offset <= size_ && size <= size_ - offset)
                return offset;
        }
    }
    return std::nullopt;
}

std::optional<std::string> PeImage::TextAt(uint64_t rva) const
{
    std::string text;
    // Reads in steps so that long texts need no known length. With 100 bytes left in the section
    // the steps are 64, 32 and 4; if no NUL came by then, even one byte no longer maps and the
    // result is nullopt.
    for (uint64_t chunk = 64;; rva += chunk) {
        // A shorter chunk at the end of the section's data.
        while (chunk > 1 && !Map(rva, chunk))
            chunk /= 2;
        const auto at = Map(rva, chunk);
        const auto bytes = at ? Read(*at, chunk) : std::nullopt;
        if (!bytes)
            return std::nullopt;
        const size_t end = bytes->find('\0');
        text += bytes->substr(0, end);
        if (end != std::string::npos)
            return text;
    }
}

// A directory is a 16-byte head, with the two entry counts at 12 and 14, then entries of 8 bytes:
// ID or name offset, then the data field. A search by ID skips the named entries, whose first
// field is no ID.
std::optional<uint32_t> PeImage::ResourceEntry(uint32_t directory, std::optional<uint32_t> id) const
{
    const uint64_t root = DataDirectory(kPeResourceDirectory).rva;
    const auto headAt = Map(root + directory, 16);
    const auto head = headAt ? Read(*headAt, 16) : std::nullopt;
    if (!head)
        return std::nullopt;
    const uint32_t named = PeU16(*head, 12);
    const uint32_t total = named + PeU16(*head, 14);
    const auto entriesAt = Map(root + directory + 16, total * 8ULL);
    const auto entries = entriesAt ? Read(*entriesAt, total * 8ULL) : std::nullopt;
    if (!entries)
        return std::nullopt;
    // Named entries come first; IDs follow.
    for (uint32_t i = id ? named : 0; i < total; ++i)
        if (!id || PeU32(*entries, i * 8) == *id)
            return PeU32(*entries, i * 8 + 4);
    return std::nullopt;
}

std::optional<std::pair<uint64_t, uint32_t>> PeImage::FindResource(uint32_t type, std::optional<uint32_t> name) const
{
    const Directory resources = DataDirectory(kPeResourceDirectory);
    if (resources.rva == 0 || resources.size == 0)
        return std::nullopt;
    const auto types = ResourceEntry(0, type);
    // The tree has exactly three levels, type, name and language. The bit must be set on the first
    // two and clear on the third, so a malformed tree can't lead the search in circles.
    if (!types || !(*types & kSubdirectoryBit))
        return std::nullopt;
    const auto names = ResourceEntry(*types & ~kSubdirectoryBit, name);
    if (!names || !(*names & kSubdirectoryBit))
        return std::nullopt;
    const auto language = ResourceEntry(*names & ~kSubdirectoryBit, std::nullopt);
    if (!language || (*language & kSubdirectoryBit))
        return std::nullopt;
    const auto entryAt = Map(uint64_t{resources.rva} + *language, 16);
    const auto entry = entryAt ? Read(*entryAt, 16) : std::nullopt;
    if (!entry)
        return std::nullopt;
    const uint32_t size = PeU32(*entry, 4);
    // Offsets inside the tree count from the resource root, but the data entry's own first field
    // is an RVA and is mapped without adding the root.
    const auto data = Map(PeU32(*entry, 0), size);
    if (!data)
        return std::nullopt;
    return std::pair{*data, size};
}

}  // namespace sys::winformats
