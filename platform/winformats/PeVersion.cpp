/*
 * Extracts the file version by finding the version resource with PeImage and reading only its
 * fixed-size head. The head's lengths, key and signature must all fit before the two version words
 * are taken; otherwise the result is nullopt.
 */
#include "platform/winformats/PeVersion.h"

#include "platform/winformats/PeImage.h"

#include <iterator>

namespace sys::winformats {

namespace {

constexpr uint32_t kFixedFileInfoSignature = 0xFEEF04BD;
constexpr char16_t kVersionInfoKey[] = u"VS_VERSION_INFO";

// VS_VERSIONINFO: wLength, wValueLength, wType, the key with its NUL, padding
// to a DWORD boundary, then VS_FIXEDFILEINFO (13 DWORDs).
constexpr size_t kKeyOffset = 6;
// The key takes 16 UTF-16 units with its NUL, 32 bytes, so it ends at 38 and the next multiple of
// 4 is 40. The head is thus 92 bytes.
constexpr size_t kFixedInfoOffset = (kKeyOffset + sizeof kVersionInfoKey + 3) / 4 * 4;
constexpr size_t kFixedInfoSize = 52;
constexpr size_t kVersionHeadSize = kFixedInfoOffset + kFixedInfoSize;

}  // namespace

std::optional<uint64_t> ReadPeFileVersion(std::istream& file)
{
    const auto image = PeImage::Open(file);
    // The first language of the first RT_VERSION resource.
    const auto data = image ? image->FindResource(kRtVersion, std::nullopt) : std::nullopt;
    if (!data || data->second < kVersionHeadSize)
        return std::nullopt;
    const auto block = image->Read(data->first, kVersionHeadSize);
    if (!block)
        return std::nullopt;
    const uint16_t length = PeU16(*block, 0);
    const uint16_t valueLength = PeU16(*block, 2);
    if (length < kVersionHeadSize || length > data->second || valueLength < kFixedInfoSize ||
        kFixedInfoOffset + valueLength > length)
        return std::nullopt;
    // std::size counts the NUL too, so a longer key that merely starts with this text is refused.
    for (size_t i = 0; i < std::size(kVersionInfoKey); ++i)
        if (PeU16(*block, kKeyOffset + 2 * i) != kVersionInfoKey[i])
            return std::nullopt;
    if (PeU32(*block, kFixedInfoOffset) != kFixedFileInfoSignature)
        return std::nullopt;
    return uint64_t{PeU32(*block, kFixedInfoOffset + 8)} << 32 | PeU32(*block, kFixedInfoOffset + 12);
}

}  // namespace sys::winformats
