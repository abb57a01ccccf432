/*
 * Feeds ReadPeFileVersion with executable images that BuildPe assembles in memory, in both the
 * PE32 and the PE32+ layout. Sound images must give their four version parts packed into one
 * 64-bit number. Images without a version resource, with one damaged spot or cut short must give
 * no value. The damage and truncation tests find their places through the offsets that BuildPe
 * returns in PeImage, together with a few fixed header offsets.
 */
#include "platform/winformats/PeVersion.h"
#include "support/PeBuilder.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <functional>
#include <sstream>

namespace {

using testpe::BuildPe;
using testpe::PeImage;
using testpe::PeOptions;
using testpe::Put16;
using testpe::Put32;

std::optional<uint64_t> Read(const std::string& bytes)
{
    std::istringstream in(bytes);
    return sys::winformats::ReadPeFileVersion(in);
}

// Reads a little-endian number: k runs from 3 down to 0, so the bytes 78 56 34 12 give 0x12345678.
// An offset too close to the end makes at() throw instead of reading outside the string.
uint32_t Get32(const std::string& bytes, size_t offset)
{
    uint32_t value = 0;
    for (size_t k = 4; k-- > 0;)
        value = value << 8 | static_cast<uint8_t>(bytes.at(offset + k));
    return value;
}

// The first part lands in the top 16 bits, so {4, 8, 1, 881} becomes 0x0004000800010371. The parts
// are widened before shifting because a shift by 32 or 48 doesn't fit an int.
uint64_t Packed(const std::array<uint16_t, 4>& v)
{
    return uint64_t{v[0]} << 48 | uint64_t{v[1]} << 32 | uint64_t{v[2]} << 16 | v[3];
}

PeImage Image(bool pe32Plus)
{
    PeOptions options;
    options.version = {5, 3, 2600, 1106};
    options.pe32Plus = pe32Plus;
    options.otherResources = true;
    return BuildPe(options);
}

TEST(PeVersion, ReadsTheFileVersionOfPe32AndPe32PlusImages)
{
    const std::array<uint16_t, 4> versions[] = {{5, 3, 2600, 1106},
                                                {4, 8, 1, 881},
                                                {6, 0, 0, 0},
                                                {0, 0, 0, 0},
                                                {65535, 65535, 65535, 65535}};
    for (const bool pe32Plus : {false, true}) {
        for (const bool otherResources : {false, true}) {
            for (const auto& version : versions) {
                SCOPED_TRACE(testing::Message()
                             << "PE32+ " << pe32Plus << ", other resources " << otherResources
                             << ", version " << version[0] << '.' << version[1] << '.'
                             << version[2] << '.' << version[3]);
                PeOptions options;
                options.version = version;
                options.pe32Plus = pe32Plus;
                options.otherResources = otherResources;
                EXPECT_EQ(Read(BuildPe(options).bytes), Packed(version));
            }
        }
    }
    // A written-out number, so that a mistake in Packed can't hide the same mistake in the reader.
    EXPECT_EQ(Read(testpe::BuildPeWithVersion(4, 8, 1, 881)), 0x0004000800010371u);
}

TEST(PeVersion, ReadsAStreamThatAnEarlierReadLeftFailed)
{
    const std::string image = testpe::BuildPeWithVersion(9, 0, 0, 904);
    std::istringstream in(image);
    // One byte more than the image holds, so the read hits the end and sets both eofbit and
    // failbit. The reader then has to restore the stream and go back to its start by itself.
    std::string more(image.size() + 1, '\0');
    in.read(more.data(), static_cast<std::streamsize>(more.size()));
    ASSERT_TRUE(in.eof() && in.fail());
    EXPECT_EQ(sys::winformats::ReadPeFileVersion(in), Packed({9, 0, 0, 904}));
}

TEST(PeVersion, FilesWithoutAVersionResourceHaveNoVersion)
{
    PeOptions noResources;
    noResources.versionResource = false;
    PeOptions otherResourcesOnly = noResources;
    otherResourcesOnly.otherResources = true;
    const PeImage withoutSection = BuildPe(noResources);
    // A zero root means the image has no resource section at all. The last check below covers the
    // other case, a section that holds resources but no version.
    ASSERT_EQ(withoutSection.resourceRoot, 0u);

    EXPECT_EQ(Read(""), std::nullopt);
    EXPECT_EQ(Read("plain text, not an executable at all\n"), std::nullopt);
    EXPECT_EQ(Read(withoutSection.bytes), std::nullopt);
    EXPECT_EQ(Read(BuildPe(otherResourcesOnly).bytes), std::nullopt);
}

// Each case damages a valid image in one place; none may yield a version.
struct Damage {
    const char* what;
    std::function<void(PeImage&)> apply;
};

// GoogleTest finds this by its name and prints the description instead of the raw bytes of the
// struct.
void PrintTo(const Damage& damage, std::ostream* out) { *out << damage.what; }

class DamagedPe : public testing::TestWithParam<Damage> {};

TEST_P(DamagedPe, HasNoVersion)
{
    for (const bool pe32Plus : {false, true}) {
        PeImage image = Image(pe32Plus);
        // Shows that the image is readable before the damage, so the missing value afterwards can
        // only come from apply.
        ASSERT_TRUE(Read(image.bytes).has_value());
        GetParam().apply(image);
        EXPECT_EQ(Read(image.bytes), std::nullopt) << (pe32Plus ? "PE32+" : "PE32");
    }
}

// Offsets inside the images BuildPe makes: DOS header, "PE\0\0" at 0x40, COFF
// header, optional header at 0x58; a directory entry is ID then data offset.
constexpr size_t kSectionCount = 0x46;
// The COFF header starts at 0x44, after the four signature bytes; the section count lies 2 bytes
// into it and the optional header's size 16 bytes into it.
constexpr size_t kOptionalSize = 0x54;

// The optional header starts with 0x10B for PE32 or 0x20B for PE32+, so its second byte tells them
// apart. Data directories begin 96 or 112 bytes in, take 8 bytes each, and resources are at index
// 2. With the header at 0x58 this gives 0xC8 or 0xD8.
size_t ResourceDirectory(const PeImage& image)
{
    const bool plus = image.bytes[image.optionalHeader + 1] == 0x02;
    return image.optionalHeader + (plus ? 112 : 96) + 2 * 8;
}

// The directory count lies 4 bytes before the first directory, hence ResourceDirectory minus 20; a
// count of 2 leaves out index 2. In a resource entry the high bit marks a subdirectory, so
// 0x80000000 leads to the root and 0 to a data entry. The version block has its key at 6, the
// key's NUL at 36 and 52 bytes of fixed information at 40, so it needs 92 bytes and 91 is one too
// few.
INSTANTIATE_TEST_SUITE_P(
    PeVersion, DamagedPe,
    testing::Values(
        Damage{"no MZ", [](PeImage& i) { i.bytes[0] = 'X'; }},
        Damage{"PE header past the end", [](PeImage& i) { Put32(i.bytes, 0x3C, 0xFFFFFFF0); }},
        Damage{"no PE signature", [](PeImage& i) { i.bytes[0x41] = 'X'; }},
        Damage{"unknown optional header",
               [](PeImage& i) { Put16(i.bytes, i.optionalHeader, 0x107); }},
        Damage{"optional header too short for the resource directory",
               [](PeImage& i) { Put16(i.bytes, kOptionalSize, 96); }},
        Damage{"only two data directories",
               [](PeImage& i) { Put32(i.bytes, ResourceDirectory(i) - 20, 2); }},
        Damage{"resource directory in no section",
               [](PeImage& i) { Put32(i.bytes, ResourceDirectory(i), 0x9000); }},
        Damage{"no sections", [](PeImage& i) { Put16(i.bytes, kSectionCount, 0); }},
        Damage{"65535 sections", [](PeImage& i) { Put16(i.bytes, kSectionCount, 0xFFFF); }},
        Damage{"section data past the end",
               [](PeImage& i) { Put32(i.bytes, i.sectionTable + 20, 0x7FFFFF00); }},
        Damage{"section data size huge",
               [](PeImage& i) {
                   // Size and file position add up to 0x1FFFFFEFF, which doesn't fit in 32 bits.
                   Put32(i.bytes, i.sectionTable + 16, 0xFFFFFFFF);
                   Put32(i.bytes, i.sectionTable + 20, 0xFFFFFF00);
               }},
        Damage{"65535 ID entries in the root",
               [](PeImage& i) { Put16(i.bytes, i.resourceRoot + 14, 0xFFFF); }},
        Damage{"version type points back at the root",
               [](PeImage& i) { Put32(i.bytes, i.versionTypeEntry + 4, 0x80000000); }},
        Damage{"version type points at a data entry",
               [](PeImage& i) { Put32(i.bytes, i.versionTypeEntry + 4, 0); }},
        Damage{"name level points at the root", [](PeImage& i) {
                   // Drops the subdirectory bit, leaving the offset of the name level from the
                   // resource root.
                   const uint32_t names = Get32(i.bytes, i.versionTypeEntry + 4) & 0x7FFFFFFF;
                   // Skips the 16-byte directory header and the 4-byte ID to reach the first
                   // entry's offset field.
                   Put32(i.bytes, i.resourceRoot + names + 20, 0x80000000);
               }},
        Damage{"directory offset past the section",
               [](PeImage& i) { Put32(i.bytes, i.versionTypeEntry + 4, 0x8FFFFFF0); }},
        Damage{"version data in no section",
               [](PeImage& i) { Put32(i.bytes, i.versionDataEntry, 0x00500000); }},
        Damage{"version data is the resource directory",
               [](PeImage& i) { Put32(i.bytes, i.versionDataEntry, 0x1000); }},
        Damage{"version size huge",
               [](PeImage& i) { Put32(i.bytes, i.versionDataEntry + 4, 0xFFFFFFFF); }},
        Damage{"version size too small",
               [](PeImage& i) { Put32(i.bytes, i.versionDataEntry + 4, 91); }},
        Damage{"block longer than the resource",
               [](PeImage& i) { Put16(i.bytes, i.versionInfo, 200); }},
        Damage{"block shorter than its fixed information",
               [](PeImage& i) { Put16(i.bytes, i.versionInfo, 91); }},
        Damage{"no fixed information", [](PeImage& i) { Put16(i.bytes, i.versionInfo + 2, 0); }},
        Damage{"wrong key", [](PeImage& i) { Put16(i.bytes, i.versionInfo + 6, u'X'); }},
        Damage{"key without its NUL",
               [](PeImage& i) { Put16(i.bytes, i.versionInfo + 36, u'X'); }},
        Damage{"wrong signature",
               [](PeImage& i) { Put32(i.bytes, i.versionInfo + 40, 0xFEEF04BE); }}),
    [](const testing::TestParamInfo<Damage>& param) {
        // GoogleTest accepts only letters, digits and underscores here, so "no MZ" becomes no_MZ.
        // The descriptions must stay distinct after this replacement.
        std::string name;
        for (const char c : std::string(param.param.what))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

TEST(PeVersion, TruncatedFilesHaveNoVersion)
{
    for (const bool pe32Plus : {false, true}) {
        const PeImage image = Image(pe32Plus);
        // The cuts move through the file, many of them splitting a field or structure: 0x42 halves
        // the PE signature, and the last one lacks a single byte of the 92 that the version block
        // needs.
        const size_t cuts[] = {1,
                               0x3C,
                               0x42,
                               image.optionalHeader + 1,
                               ResourceDirectory(image) + 4,
                               image.sectionTable + 20,
                               image.resourceRoot,
                               image.resourceRoot + 20,
                               image.versionTypeEntry + 6,
                               image.versionDataEntry + 2,
                               image.versionInfo,
                               image.versionInfo + 40,
                               image.versionInfo + 91};
        for (const size_t cut : cuts) {
            SCOPED_TRACE(testing::Message() << (pe32Plus ? "PE32+" : "PE32") << " cut at " << cut);
            // A cut at or past the end would leave the image whole and test nothing.
            ASSERT_LT(cut, image.bytes.size());
            EXPECT_EQ(Read(image.bytes.substr(0, cut)), std::nullopt);
        }
    }
}

}  // namespace
