#pragma once

#include "tools/Container.h"
#include "tools/ContainerReader.h"
#include "tools/Manifest.h"
#include "tools/ZipWriter.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The encryption an archive gets unless asked otherwise: AES-256.
ZipEncryption StrongestZipEncryption();
const char* ZipEncryptionName(ZipEncryption encryption);

// What BuildArchive reports while it works; every member may stay empty.
struct ArchiveProgress {
    std::function<void(std::size_t index, std::size_t count, const ManifestEntry& entry)> container;
    ProgressFunction containerBytes;         // bytes of the current product enciphered
    std::function<void(double)> writing;     // share of the archive written, 0..1
};

// Builds the install archive: one member <base>.cry per entry, in order,
// stored without compression and encrypted under the archive password, every
// member dated memberTime (Unix seconds; see WriteZip). The containers are
// made in a temporary folder that is removed afterwards. Throws
// (ArchiveError, std::runtime_error) before it writes anything when a product
// file is missing; an archive left from an earlier run is replaced only when
// the new one is complete.
void BuildArchive(const std::vector<ManifestEntry>& entries, const std::filesystem::path& archive,
                  std::string_view archivePassword, std::string_view containerPassphrase,
                  ZipEncryption encryption, std::int64_t memberTime, const ArchiveProgress& progress = {});

struct ArchiveMember {
    std::string name;
    std::uint64_t size = 0;
    std::uint64_t compressedSize = 0;
    std::uint16_t compression = 0;   // ZIP_CM_*
    std::uint16_t encryption = 0;    // ZIP_EM_*
};

// The members of an archive as its directory lists them; needs no password.
std::vector<ArchiveMember> ListArchive(const std::filesystem::path& archive);

struct MemberCheck {
    std::string name;
    std::string problem;        // empty when the member is sound
    ContainerContent content;   // valid when problem is empty
};

struct ArchiveCheck {
    std::vector<MemberCheck> members;
    std::vector<std::string> missing;   // base names the setup program needs
    bool Sound() const;
};

// Opens every member with the archive password, deciphers it under the
// container passphrase and checks it (see ContainerReader); also reports the
// containers of the install order that the archive lacks. Throws
// ArchiveError only when the archive itself cannot be opened.
ArchiveCheck VerifyArchive(const std::filesystem::path& archive, std::string_view archivePassword,
                           std::string_view containerPassphrase);
