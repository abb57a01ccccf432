#include "platform/winformats/PeVersion.h"

#include <array>
#include <istream>
#include <vector>

namespace sys::winformats {

namespace {

constexpr uint16_t kPe32Magic = 0x10B;
constexpr uint16_t kPe32PlusMagic = 0x20B;
constexpr uint32_t kResourceDirectoryIndex = 2;
constexpr uint16_t kRtVersion = 16;
constexpr uint32_t kSubdirectoryBit = 0x80000000;
constexpr uint32_t kFixedFileInfoSignature = 0xFEEF04BD;
constexpr char16_t kVersionInfoKey[] = u"VS_VERSION_INFO";

// VS_VERSIONINFO: wLength, wValueLength, wType, the key with its NUL, padding
// to a DWORD boundary, then VS_FIXEDFILEINFO (13 DWORDs).
constexpr size_t kKeyOffset = 6;
constexpr size_t kFixedInfoOffset = (kKeyOffset + sizeof kVersionInfoKey + 3) / 4 * 4;
constexpr size_t kFixedInfoSize = 52;
constexpr size_t kVersionHeadSize = kFixedInfoOffset + kFixedInfoSize;

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) { return uint32_t{U16(p)} | uint32_t{U16(p + 2)} << 16; }

// Bounds-checked reads at absolute offsets of a stream.
class Reader {
public:
    explicit Reader(std::istream& in) : in_(in)
    {
        in_.clear();
        in_.seekg(0, std::ios::end);
        const std::streamoff end = in_.tellg();
        size_ = end > 0 ? static_cast<uint64_t>(end) : 0;
    }

    uint64_t Size() const { return size_; }

    bool Read(uint64_t offset, uint8_t* out, size_t n)
    {
        if (offset > size_ || n > size_ - offset)
            return false;
        in_.clear();
        in_.seekg(static_cast<std::streamoff>(offset));
        in_.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(n));
        return in_.gcount() == static_cast<std::streamsize>(n);
    }

private:
    std::istream& in_;
    uint64_t size_ = 0;
};

struct Section {
    uint32_t rva;
    uint32_t rawSize;
    uint32_t rawOffset;
};

class PeFile {
public:
    explicit PeFile(std::istream& in) : file_(in) {}

    std::optional<uint64_t> Version()
    {
        if (!ReadHeaders())
            return std::nullopt;
        const auto data = FindVersionData();
        return data ? ReadFixedFileVersion(data->first, data->second) : std::nullopt;
    }

private:
    // Finds the resource directory's RVA and reads the section table.
    bool ReadHeaders()
    {
        std::array<uint8_t, 64> dos{};
        if (!file_.Read(0, dos.data(), dos.size()) || dos[0] != 'M' || dos[1] != 'Z')
            return false;
        const uint64_t pe = U32(&dos[0x3C]);
        std::array<uint8_t, 24> coff{};
        if (!file_.Read(pe, coff.data(), coff.size()) || U32(&coff[0]) != 0x00004550)  // "PE\0\0"
            return false;
        const uint16_t sectionCount = U16(&coff[6]);
        const uint16_t optionalSize = U16(&coff[20]);

        std::array<uint8_t, 2> magic{};
        if (!file_.Read(pe + 24, magic.data(), magic.size()))
            return false;
        const uint16_t kind = U16(magic.data());
        if (kind != kPe32Magic && kind != kPe32PlusMagic)
            return false;
        // NumberOfRvaAndSizes, then the data directories of 8 bytes each.
        const uint32_t countOffset = kind == kPe32Magic ? 92 : 108;
        const uint32_t resourceEntry = countOffset + 4 + kResourceDirectoryIndex * 8;
        std::array<uint8_t, 4> count{};
        std::array<uint8_t, 8> entry{};
        if (optionalSize < resourceEntry + entry.size() ||
            !file_.Read(pe + 24 + countOffset, count.data(), count.size()) ||
            U32(count.data()) <= kResourceDirectoryIndex ||
            !file_.Read(pe + 24 + resourceEntry, entry.data(), entry.size()))
            return false;
        resourceRva_ = U32(&entry[0]);
        if (resourceRva_ == 0 || U32(&entry[4]) == 0)
            return false;

        const uint64_t table = pe + 24 + optionalSize;
        if (table + uint64_t{sectionCount} * 40 > file_.Size())
            return false;
        sections_.reserve(sectionCount);
        for (uint16_t i = 0; i < sectionCount; ++i) {
            std::array<uint8_t, 40> header{};
            if (!file_.Read(table + i * 40ULL, header.data(), header.size()))
                return false;
            sections_.push_back({U32(&header[12]), U32(&header[16]), U32(&header[20])});
        }
        return true;
    }

    // The file offset of `size` bytes at `rva`, when they lie in one section's
    // data in the file.
    std::optional<uint64_t> Map(uint64_t rva, uint64_t size) const
    {
        for (const Section& s : sections_) {
            if (rva >= s.rva && rva - s.rva <= s.rawSize && size <= s.rawSize - (rva - s.rva)) {
                const uint64_t offset = s.rawOffset + (rva - s.rva);
                if (offset + size <= file_.Size())
                    return offset;
            }
        }
        return std::nullopt;
    }

    // The data field of an entry of the resource directory at `directory`
    // (relative to the resource root): the entry with ID `id`, or the first.
    std::optional<uint32_t> DirectoryEntry(uint32_t directory, std::optional<uint16_t> id)
    {
        std::array<uint8_t, 16> head{};
        const auto at = Map(uint64_t{resourceRva_} + directory, head.size());
        if (!at || !file_.Read(*at, head.data(), head.size()))
            return std::nullopt;
        const uint32_t named = U16(&head[12]);
        const uint32_t total = named + U16(&head[14]);
        const auto entries = Map(uint64_t{resourceRva_} + directory + head.size(), total * 8ULL);
        if (!entries)
            return std::nullopt;
        // Named entries come first; IDs follow.
        for (uint32_t i = id ? named : 0; i < total; ++i) {
            std::array<uint8_t, 8> entry{};
            if (!file_.Read(*entries + i * 8ULL, entry.data(), entry.size()))
                return std::nullopt;
            if (!id || U32(&entry[0]) == *id)
                return U32(&entry[4]);
        }
        return std::nullopt;
    }

    // The RVA and size of the first language of the first RT_VERSION resource.
    std::optional<std::pair<uint32_t, uint32_t>> FindVersionData()
    {
        const auto type = DirectoryEntry(0, kRtVersion);
        if (!type || !(*type & kSubdirectoryBit))
            return std::nullopt;
        const auto name = DirectoryEntry(*type & ~kSubdirectoryBit, std::nullopt);
        if (!name || !(*name & kSubdirectoryBit))
            return std::nullopt;
        const auto language = DirectoryEntry(*name & ~kSubdirectoryBit, std::nullopt);
        if (!language || (*language & kSubdirectoryBit))
            return std::nullopt;
        std::array<uint8_t, 16> data{};
        const auto at = Map(uint64_t{resourceRva_} + *language, data.size());
        if (!at || !file_.Read(*at, data.data(), data.size()))
            return std::nullopt;
        return std::pair{U32(&data[0]), U32(&data[4])};
    }

    std::optional<uint64_t> ReadFixedFileVersion(uint32_t rva, uint32_t size)
    {
        std::array<uint8_t, kVersionHeadSize> block{};
        const auto at = Map(rva, size);
        if (size < block.size() || !at || !file_.Read(*at, block.data(), block.size()))
            return std::nullopt;
        const uint16_t length = U16(&block[0]);
        const uint16_t valueLength = U16(&block[2]);
        if (length < block.size() || length > size || valueLength < kFixedInfoSize ||
            kFixedInfoOffset + valueLength > length)
            return std::nullopt;
        for (size_t i = 0; i < std::size(kVersionInfoKey); ++i)
            if (U16(&block[kKeyOffset + 2 * i]) != kVersionInfoKey[i])
                return std::nullopt;
        const uint8_t* info = &block[kFixedInfoOffset];
        if (U32(info) != kFixedFileInfoSignature)
            return std::nullopt;
        return uint64_t{U32(info + 8)} << 32 | U32(info + 12);
    }

    Reader file_;
    uint32_t resourceRva_ = 0;
    std::vector<Section> sections_;
};

}  // namespace

std::optional<uint64_t> ReadPeFileVersion(std::istream& file)
{
    return PeFile(file).Version();
}

}  // namespace sys::winformats
