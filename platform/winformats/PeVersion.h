#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>

namespace sys::winformats {

// The file version of a Windows PE file (PE32 or PE32+) from its version
// resource: dwFileVersionMS of the fixed file information in the upper and
// dwFileVersionLS in the lower 32 bits. Nullopt when the stream is no PE
// file, has no version resource or is damaged. Reads with seeks and small
// reads only; the stream's position and state afterwards are unspecified.
std::optional<uint64_t> ReadPeFileVersion(std::istream& file);

}  // namespace sys::winformats
