#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// Small resource-only PE DLL images, laid out as a linker would (one ".rsrc"
// section, sorted resource directory, file alignment 0x200, section alignment
// 0x1000), so that Windows' own version functions read them as well.
namespace testpe {

struct PeOptions {
    std::array<uint16_t, 4> version{1, 0, 0, 0};  // a.b.c.d of the fixed file information
    bool pe32Plus = false;         // an x64 PE32+ image instead of an x86 PE32 one
    bool versionResource = true;   // an RT_VERSION resource
    bool otherResources = false;   // RT_RCDATA and RT_MANIFEST resources around RT_VERSION
};

// An image and the file offsets of the structures tests damage on purpose.
struct PeImage {
    std::string bytes;
    size_t optionalHeader = 0;     // optional header (its magic)
    size_t sectionTable = 0;       // the section table (empty without resources)
    size_t resourceRoot = 0;       // root resource directory; 0 without resources
    size_t versionTypeEntry = 0;   // the root directory's RT_VERSION entry; 0 without one
    size_t versionDataEntry = 0;   // the RT_VERSION resource's data entry; 0 without one
    size_t versionInfo = 0;        // the VS_VERSIONINFO block; 0 without one
};

// Without resources of any kind there is no resource section at all.
PeImage BuildPe(const PeOptions& options);

// A PE32 DLL whose version resource holds the file version a.b.c.d.
std::string BuildPeWithVersion(uint16_t a, uint16_t b, uint16_t c, uint16_t d);

// Little-endian patching of an image, for damaged variants.
void Put16(std::string& bytes, size_t offset, uint16_t value);
void Put32(std::string& bytes, size_t offset, uint32_t value);

}  // namespace testpe
