#include "platform/posix/PosixDiagnostics.h"

#include "platform/winformats/PeVersion.h"

#include <istream>

namespace sys::posix {

Diagnostics::VersionRead PosixDiagnostics::FileVersion(const std::string& path, uint64_t& version)
{
    auto in = files_.OpenRead(path);
    const std::optional<uint64_t> found = in ? winformats::ReadPeFileVersion(*in) : std::nullopt;
    if (!found)
        return VersionRead::NoVersion;
    version = *found;
    return VersionRead::Ok;
}

}  // namespace sys::posix
