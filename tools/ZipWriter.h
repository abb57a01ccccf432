#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// An archive that cannot be written, opened or read.
class ArchiveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class ZipEncryption { Aes256, TraditionalPkware };

// One member of an archive to write: its name there and the file it holds.
struct ZipMemberFile {
    std::string name;
    std::filesystem::path file;
};

// Writes a zip archive of the given members in order, each stored (not
// compressed) and encrypted under password: WinZip AES-256 (AE-1, which keeps
// the CRC-32) or traditional PKWARE. The bytes depend on the inputs alone:
// every member carries the DOS date and time of memberTime (Unix seconds, UTC,
// held to the years 1980 to 2107 that the format can hold), no other time or
// host attributes, and salts keyed by the password over the member's bytes
// (see SaltHash). Each file is read twice in chunks, once for its CRC-32 and
// salt and once to encrypt it, so memory stays flat for any size.
// The archive is written beside its path and renamed over it only when it is
// complete. Throws ArchiveError, before anything is written, when the archive
// would need zip64 (4 GiB or more, 65535 members or more), when a name is
// empty, too long or repeated, or a file cannot be read; and when writing fails.
// progress, when given, hears the share of the work done (0..1).
void WriteZip(const std::filesystem::path& archive, const std::vector<ZipMemberFile>& members,
              std::string_view password, ZipEncryption encryption, std::int64_t memberTime,
              const std::function<void(double)>& progress = {});
