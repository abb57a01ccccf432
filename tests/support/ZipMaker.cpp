/*
 * Builds a zip archive through libzip in a randomly named temporary file, reads the bytes back and
 * deletes the file. An empty member list is answered directly with a 22-byte end record, and a
 * libzip call that is checked and fails ends in a runtime_error.
 */
#include "support/ZipMaker.h"

#include <zip.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

std::string MakeZip(const std::vector<ZipMember>& members, const std::string& password, ZipCipher encryption)
{
    // libzip writes no file for an archive without members: the end record alone.
    if (members.empty())
        return std::string("PK\x05\x06", 4) + std::string(18, '\0');
    std::random_device random;
    const auto path = std::filesystem::temp_directory_path() / ("orlisto-zip-" + std::to_string(random()) + ".zip");
    int error = 0;
    zip_t* archive = zip_open(path.string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr)
        throw std::runtime_error("zip_open failed");
    for (const ZipMember& member : members) {
        // The 0 leaves the buffer with the caller. libzip reads it only in zip_close, so the
        // members must live until then.
        zip_source_t* source = zip_source_buffer(archive, member.data.data(), member.data.size(), 0);
        // The raw flag stores the name's bytes as given, without converting them to another
        // encoding.
        const zip_int64_t index = zip_file_add(archive, member.name.c_str(), source, ZIP_FL_ENC_RAW);
        if (index < 0)
            throw std::runtime_error("zip_file_add failed");
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
        if (encryption != ZipCipher::None) {
            const uint16_t method = encryption == ZipCipher::Aes256 ? ZIP_EM_AES_256 : ZIP_EM_TRAD_PKWARE;
            if (zip_file_set_encryption(archive, static_cast<zip_uint64_t>(index), method, password.c_str()) != 0)
                throw std::runtime_error("zip_file_set_encryption failed");
        }
    }
    // Everything is written here; before this call there is nothing to read.
    if (zip_close(archive) != 0)
        throw std::runtime_error("zip_close failed");
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    // Closed first, because Windows does not delete a file that is open.
    in.close();
    std::filesystem::remove(path);
    return bytes.str();
}
