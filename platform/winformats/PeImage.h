#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace sys::winformats {

// Data directories of the optional header.
inline constexpr uint32_t kPeExportDirectory = 0;
inline constexpr uint32_t kPeImportDirectory = 1;
inline constexpr uint32_t kPeResourceDirectory = 2;
// Resource types.
inline constexpr uint32_t kRtVersion = 16;
inline constexpr uint32_t kRtManifest = 24;

// A Windows PE file (PE32 or PE32+) read where it lies, with seeks and small
// bounds-checked reads, never loaded whole: its headers, its sections, the
// places of its data and its resources. A damaged file reads as no PE image,
// or as an image whose lookups find nothing; nothing is read outside it.
class PeImage {
public:
    struct Section {
        std::string name;  // a long name looked up in the string table
        uint32_t rva;
        uint32_t rawSize;  // of its data in the file
        uint32_t rawOffset;
    };
    struct Directory {
        uint32_t rva = 0;
        uint32_t size = 0;
    };

    // The image in the stream, which must outlive it; nullopt when the
    // headers or the section table are no PE image or lie outside the file.
    static std::optional<PeImage> Open(std::istream& file);

    uint16_t Machine() const { return machine_; }
    uint16_t Characteristics() const { return characteristics_; }
    bool Pe32Plus() const { return pe32Plus_; }
    uint16_t Subsystem() const { return subsystem_; }
    // A data directory; zeros when the header has no such entry.
    Directory DataDirectory(uint32_t index) const;
    const std::vector<Section>& Sections() const { return sections_; }

    // Exactly n bytes at a file offset; nullopt past the end.
    std::optional<std::string> Read(uint64_t offset, uint64_t n) const;
    // The file offset of size bytes at rva, when they lie in one section's
    // data in the file.
    std::optional<uint64_t> Map(uint64_t rva, uint64_t size) const;
    // The NUL-terminated text at rva, within its section's data.
    std::optional<std::string> TextAt(uint64_t rva) const;
    // The file offset and size of a resource's data: of the given type, the
    // name with the given ID (or the first name), its first language.
    std::optional<std::pair<uint64_t, uint32_t>> FindResource(uint32_t type, std::optional<uint32_t> name) const;

private:
    explicit PeImage(std::istream& file);
    bool ReadHeaders();
    // The data field of an entry of the resource directory at directory
    // (relative to the resource root): the entry with ID id, or the first.
    std::optional<uint32_t> ResourceEntry(uint32_t directory, std::optional<uint32_t> id) const;

    std::istream* file_;
    uint64_t size_ = 0;
    uint16_t machine_ = 0, characteristics_ = 0, subsystem_ = 0;
    bool pe32Plus_ = false;
    std::vector<Directory> directories_;
    std::vector<Section> sections_;
};

// Little-endian numbers in bytes read from the image.
uint16_t PeU16(const std::string& bytes, size_t at);
uint32_t PeU32(const std::string& bytes, size_t at);

}  // namespace sys::winformats
