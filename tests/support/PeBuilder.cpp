/*
 * Builds a PE image in memory as one zero-filled string and patches the header fields in at their
 * offsets. BuildPe collects the wanted resources, has ResourceSection lay them out, sizes the file
 * from the result and then writes the headers and the section. ResourceSection knows only offsets
 * within the section, so BuildPe moves the ones it recorded by the size of the headers afterwards.
 * Fields that are not written stay zero.
 */
#include "support/PeBuilder.h"

#include <vector>

namespace testpe {

namespace {

constexpr size_t kPeHeader = 0x40;  // right after the 64-byte DOS header, no DOS stub
// The signature takes 4 bytes and the file header 20, so the optional header starts at 0x58.
constexpr size_t kOptionalHeader = kPeHeader + 24;
constexpr uint32_t kFileAlignment = 0x200;
constexpr uint32_t kSectionAlignment = 0x1000;
// The first section boundary after the headers, which take up 0x200 bytes.
constexpr uint32_t kResourceRva = 0x1000;
// With this bit set, a directory entry's offset leads to another directory; without it, to a data
// entry.
constexpr uint32_t kSubdirectory = 0x80000000;
constexpr uint16_t kRtRcData = 10;
constexpr uint16_t kRtVersion = 16;
constexpr uint16_t kRtHtml = 23;
constexpr uint32_t kEnglishUs = 0x0409;

// Rounds up to a multiple of the alignment: 180 becomes 0x200 for an alignment of 0x200, and 0
// stays 0, so an empty section takes no room in the file.
size_t Align(size_t n, size_t alignment) { return (n + alignment - 1) / alignment * alignment; }

// The range must lie inside the string: only then are as many bytes replaced as are put in, and
// the offsets behind them stay right.
void PutBytes(std::string& bytes, size_t offset, const std::string& data)
{
    bytes.replace(offset, data.size(), data);
}

// VS_VERSIONINFO with the fixed file information only (children are optional).
std::string VersionInfo(const std::array<uint16_t, 4>& v)
{
    std::string b(92, '\0');
    Put16(b, 0, 92);  // wLength
    Put16(b, 2, 52);  // wValueLength: VS_FIXEDFILEINFO
    Put16(b, 4, 0);   // wType: binary
    const char16_t key[] = u"VS_VERSION_INFO";
    // std::size counts the terminating null as well, which belongs to the key: 16 units, 32 bytes.
    for (size_t i = 0; i < std::size(key); ++i)
        Put16(b, 6 + 2 * i, key[i]);
    const size_t info = 40;  // 6 + 32 bytes of key, padded to a DWORD boundary
    const uint32_t ms = uint32_t{v[0]} << 16 | v[1];
    const uint32_t ls = uint32_t{v[2]} << 16 | v[3];
    Put32(b, info, 0xFEEF04BD);       // dwSignature
    Put32(b, info + 4, 0x00010000);   // dwStrucVersion
    Put32(b, info + 8, ms);           // dwFileVersionMS
    Put32(b, info + 12, ls);          // dwFileVersionLS
    Put32(b, info + 16, ms);          // dwProductVersionMS
    Put32(b, info + 20, ls);          // dwProductVersionLS
    Put32(b, info + 24, 0x3F);        // dwFileFlagsMask
    Put32(b, info + 32, 0x00040004);  // dwFileOS: VOS_NT_WINDOWS32
    Put32(b, info + 36, 2);           // dwFileType: VFT_DLL
    return b;
}

struct Resource {
    uint16_t type;
    std::string data;
};

// The ".rsrc" section: directories (type → ID 1 → language 0x0409), then the
// data entries, then the data, each piece aligned to 8. Offsets of the
// RT_VERSION pieces go into `image`, relative to the section.
std::string ResourceSection(const std::vector<Resource>& resources, PeImage& image)
{
    const size_t n = resources.size();
    // Each resource has an 8-byte entry in the root, then two directories of 24 bytes (a 16-byte
    // header and one entry), then a 16-byte data entry. With three resources the subdirectories
    // start at 40, the data entries at 184 and the data at 232.
    const size_t subdirectories = 16 + 8 * n;
    const size_t dataEntries = subdirectories + 48 * n;
    std::vector<size_t> dataAt;
    size_t end = dataEntries + 16 * n;
    for (const Resource& r : resources) {
        // Data of 17, 92 and 13 bytes, for example, lands at 232, 256 and 352, and the gaps stay
        // zero.
        dataAt.push_back(Align(end, 8));
        end = dataAt.back() + r.data.size();
    }
    std::string s(end, '\0');
    Put16(s, 14, static_cast<uint16_t>(n));  // NumberOfIdEntries, sorted by type
    for (size_t i = 0; i < n; ++i) {
        const size_t typeEntry = 16 + 8 * i;
        const size_t names = subdirectories + 48 * i;
        const size_t languages = names + 24;
        const size_t dataEntry = dataEntries + 16 * i;
        Put32(s, typeEntry, resources[i].type);
        Put32(s, typeEntry + 4, kSubdirectory | static_cast<uint32_t>(names));
        Put16(s, names + 14, 1);
        Put32(s, names + 16, 1);
        Put32(s, names + 20, kSubdirectory | static_cast<uint32_t>(languages));
        Put16(s, languages + 14, 1);
        Put32(s, languages + 16, kEnglishUs);
        Put32(s, languages + 20, static_cast<uint32_t>(dataEntry));
        // A data entry holds an address in the loaded image, while the directories' offsets count
        // from the start of the section.
        Put32(s, dataEntry, kResourceRva + static_cast<uint32_t>(dataAt[i]));
        Put32(s, dataEntry + 4, static_cast<uint32_t>(resources[i].data.size()));
        PutBytes(s, dataAt[i], resources[i].data);
        if (resources[i].type == kRtVersion) {
            image.versionTypeEntry = typeEntry;
            image.versionDataEntry = dataEntry;
            image.versionInfo = dataAt[i];
        }
    }
    return s;
}

}  // namespace

// at() throws std::out_of_range for an offset past the end, so a wrong offset shows up instead of
// writing outside the image.
void Put16(std::string& bytes, size_t offset, uint16_t value)
{
    bytes.at(offset) = static_cast<char>(value & 0xFF);
    bytes.at(offset + 1) = static_cast<char>(value >> 8);
}

void Put32(std::string& bytes, size_t offset, uint32_t value)
{
    Put16(bytes, offset, static_cast<uint16_t>(value & 0xFFFF));
    Put16(bytes, offset + 2, static_cast<uint16_t>(value >> 16));
}

PeImage BuildPe(const PeOptions& options)
{
    // Pushed in ascending order of type (10, 16, 23), as ResourceSection needs them.
    std::vector<Resource> resources;
    if (options.otherResources)
        resources.push_back({kRtRcData, "Orlisto test data"});
    if (options.versionResource)
        resources.push_back({kRtVersion, VersionInfo(options.version)});
    if (options.otherResources)
        resources.push_back({kRtHtml, "<html></html>"});

    PeImage image;
    const std::string rsrc = resources.empty() ? "" : ResourceSection(resources, image);
    const bool plus = options.pe32Plus;
    const uint16_t optionalSize = plus ? 0xF0 : 0xE0;  // with 16 data directories
    const uint16_t sections = rsrc.empty() ? 0 : 1;
    // A PE32 image with a section gets 0x58 + 0xE0 + 40 = 0x160 here, rounded up to 0x200. A
    // version resource alone makes a section of 180 bytes, which also fills 0x200, so that file is
    // 0x400 long.
    const size_t headersEnd = kOptionalHeader + optionalSize + 40 * sections;
    const size_t headersSize = Align(headersEnd, kFileAlignment);
    const size_t rawSize = Align(rsrc.size(), kFileAlignment);
    image.optionalHeader = kOptionalHeader;
    image.sectionTable = kOptionalHeader + optionalSize;
    std::string& b = image.bytes;
    b.assign(headersSize + rawSize, '\0');

    b[0] = 'M';
    b[1] = 'Z';
    Put32(b, 0x3C, kPeHeader);  // e_lfanew
    Put32(b, kPeHeader, 0x00004550);  // "PE\0\0"
    Put16(b, kPeHeader + 4, plus ? 0x8664 : 0x014C);  // AMD64 / i386
    Put16(b, kPeHeader + 6, sections);
    Put16(b, kPeHeader + 20, optionalSize);
    // Executable image, DLL, and 32-bit machine or large-address aware.
    Put16(b, kPeHeader + 22, static_cast<uint16_t>(0x2002 | (plus ? 0x0020 : 0x0100)));

    const size_t o = kOptionalHeader;
    Put16(b, o, plus ? 0x20B : 0x10B);
    b[o + 2] = 14;                                    // linker version
    Put32(b, o + 8, static_cast<uint32_t>(rawSize));  // SizeOfInitializedData
    Put32(b, o + 20, kResourceRva);                   // BaseOfCode
    if (plus) {
        Put32(b, o + 24, 0x80000000);  // ImageBase 0x180000000, low and high DWORD
        Put32(b, o + 28, 0x1);
    } else {
        Put32(b, o + 24, kResourceRva);  // BaseOfData
        Put32(b, o + 28, 0x10000000);    // ImageBase
    }
    Put32(b, o + 32, kSectionAlignment);
    Put32(b, o + 36, kFileAlignment);
    const uint16_t minorOs = plus ? 2 : 1;  // Windows XP (x64: Server 2003)
    Put16(b, o + 40, 5);
    Put16(b, o + 42, minorOs);
    Put16(b, o + 48, 5);
    Put16(b, o + 50, minorOs);
    // The size in memory is a multiple of the section alignment: 0x2000 with a section of 180
    // bytes, 0x1000 without one.
    Put32(b, o + 56, static_cast<uint32_t>(kResourceRva + Align(rsrc.size(), kSectionAlignment)));
    Put32(b, o + 60, static_cast<uint32_t>(headersSize));
    Put16(b, o + 68, 2);  // Windows GUI subsystem
    // In PE32+ these four sizes are 8 bytes wide; the values fit the low DWORD and the high one
    // stays zero.
    const size_t field = plus ? 8 : 4;  // stack and heap sizes
    Put32(b, o + 72, 0x100000);
    Put32(b, o + 72 + field, 0x1000);
    Put32(b, o + 72 + 2 * field, 0x100000);
    Put32(b, o + 72 + 3 * field, 0x1000);
    const size_t directories = plus ? 108 : 92;
    Put32(b, o + directories, 16);  // NumberOfRvaAndSizes

    if (sections) {
        // The resource table is data directory 2; the directories follow the 4-byte count and take
        // 8 bytes each.
        Put32(b, o + directories + 4 + 2 * 8, kResourceRva);
        Put32(b, o + directories + 4 + 2 * 8 + 4, static_cast<uint32_t>(rsrc.size()));
        const size_t s = image.sectionTable;
        PutBytes(b, s, ".rsrc");
        Put32(b, s + 8, static_cast<uint32_t>(rsrc.size()));  // VirtualSize
        Put32(b, s + 12, kResourceRva);
        Put32(b, s + 16, static_cast<uint32_t>(rawSize));
        Put32(b, s + 20, static_cast<uint32_t>(headersSize));
        Put32(b, s + 36, 0x40000040);  // initialised data, readable
        PutBytes(b, headersSize, rsrc);
        image.resourceRoot = headersSize;
        // Without a version resource the offsets must stay 0, which tells the caller that there is
        // none.
        if (options.versionResource) {
            image.versionTypeEntry += headersSize;
            image.versionDataEntry += headersSize;
            image.versionInfo += headersSize;
        }
    }
    return image;
}

std::string BuildPeWithVersion(uint16_t a, uint16_t b, uint16_t c, uint16_t d)
{
    PeOptions options;
    options.version = {a, b, c, d};
    return BuildPe(options).bytes;
}

}  // namespace testpe
