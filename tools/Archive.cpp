/*
 * Packs product files into an encrypted zip of containers, lists such an archive and verifies it.
 * Building goes in two stages: each product becomes a container file in a temporary folder, then
 * WriteZip turns the whole set into the archive, so the folder has to outlive that call.
 * Verification streams each member from libzip straight into a ContainerReader, so the zip
 * password and the container passphrase are both put to the test. A bad member is recorded and the
 * next one is still checked, while an archive that does not open ends the work with ArchiveError.
 */
#include "tools/Archive.h"

#include <zip.h>

#include <algorithm>
#include <array>
#include <memory>
#include <random>

namespace fs = std::filesystem;

namespace {

// A fresh folder under the system's temporary folder, removed with its content.
class TempFolder {
public:
    TempFolder()
    {
        std::random_device device;
        // create_directory returns false for a folder that already exists, so another number is
        // drawn; other failures throw from the call itself. The folder has to be new because the
        // destructor deletes all it holds.
        for (int attempt = 0; attempt < 100; ++attempt) {
            path_ = fs::temp_directory_path() / ("orlpack-" + std::to_string(device()));
            if (fs::create_directory(path_))
                return;
        }
        throw ArchiveError("cannot create a temporary folder in " + fs::temp_directory_path().string());
    }
    ~TempFolder()
    {
        // Takes the failure as a code, since an exception leaving a destructor would end the
        // program.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

struct ZipCloser {
    // zip_discard closes the handle without writing anything back to the archive.
    void operator()(zip_t* zip) const { zip_discard(zip); }
};
using Zip = std::unique_ptr<zip_t, ZipCloser>;

Zip OpenZip(const fs::path& archive, int flags, const std::string& doing)
{
    int code = 0;
    zip_t* zip = zip_open(archive.string().c_str(), flags, &code);
    if (zip == nullptr) {
        // Without a handle there is nothing for zip_strerror to ask, so the message is made from
        // the bare code. It is copied into a string before zip_error_fini frees its text.
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const std::string message = "cannot " + doing + " archive " + archive.string() + ": " + zip_error_strerror(&error);
        zip_error_fini(&error);
        throw ArchiveError(message);
    }
    return Zip(zip);
}

void CheckWritable(const fs::path& archive)
{
    // A bare name such as "out.zip" has an empty parent path, which is_directory would reject, so
    // the current folder stands in for it.
    const fs::path folder = archive.parent_path().empty() ? fs::path(".") : archive.parent_path();
    std::error_code error;
    if (!fs::is_directory(folder, error))
        throw ArchiveError("cannot write archive " + archive.string() + ": folder " + folder.string() + " does not exist");
    if (fs::is_directory(archive, error))
        throw ArchiveError("cannot write archive " + archive.string() + ": it is a folder");
}

MemberCheck CheckMember(zip_t* zip, zip_uint64_t index, const std::string& password, std::string_view passphrase)
{
    MemberCheck check;
    zip_stat_t stat;
    if (zip_stat_index(zip, index, 0, &stat) != 0) {
        check.name = "member " + std::to_string(index);
        check.problem = std::string("cannot read its directory entry: ") + zip_strerror(zip);
        return check;
    }
    check.name = stat.name;
    // This has to come before the open: libzip ignores the password for a plain member, which
    // would then pass without any encryption.
    if (stat.encryption_method == ZIP_EM_NONE) {
        check.problem = "the member is not encrypted";
        return check;
    }
    zip_file_t* file = zip_fopen_index_encrypted(zip, index, 0, password.c_str());
    if (file == nullptr) {
        // The error is read before zip_error_clear wipes it from the shared archive handle.
        const bool wrong = zip_error_code_zip(zip_get_error(zip)) == ZIP_ER_WRONGPASSWD;
        check.problem = wrong ? "it does not open with the archive password" : std::string("cannot open it: ") + zip_strerror(zip);
        zip_error_clear(zip);
        return check;
    }
    try {
        ContainerReader reader(passphrase);
        std::array<char, 65536> buffer{};
        zip_int64_t got = 0;
        while ((got = zip_fread(file, buffer.data(), buffer.size())) > 0)
            reader.Put(buffer.data(), static_cast<size_t>(got));
        // zip_fread gives 0 at the end and a negative number on failure, and both end the loop.
        // The throw lands in the handler below, so the member is still closed.
        if (got < 0)
            throw ContainerError(std::string("cannot read it: ") + zip_error_strerror(zip_file_get_error(file)));
        check.content = reader.Finish();
    } catch (const ContainerError& e) {
        check.problem = e.what();
    }
    zip_fclose(file);
    return check;
}

}  // namespace

ZipEncryption StrongestZipEncryption()
{
    return ZipEncryption::Aes256;
}

const char* ZipEncryptionName(ZipEncryption encryption)
{
    return encryption == ZipEncryption::Aes256 ? "AES-256" : "traditional PKWARE";
}

void BuildArchive(const std::vector<ManifestEntry>& entries, const fs::path& archive, std::string_view archivePassword,
                  std::string_view containerPassphrase, ZipEncryption encryption, std::int64_t memberTime,
                  const ArchiveProgress& progress)
{
    for (const ManifestEntry& entry : entries) {
        std::error_code error;
        if (!fs::is_regular_file(entry.productFile, error))
            throw ArchiveError("product file not found for \"" + entry.baseName + "\": " + entry.productFile.string());
    }
    // Runs before any container is made, so a bad destination does not cost the enciphering of all
    // products.
    CheckWritable(archive);

    // Its destructor removes the containers when WriteZip has returned and also when a step
    // throws.
    const TempFolder temp;
    std::vector<ZipMemberFile> members;
    for (size_t i = 0; i < entries.size(); ++i) {
        const ManifestEntry& entry = entries[i];
        if (progress.container)
            progress.container(i, entries.size(), entry);
        // The base name serves as member name and as temporary file name, so base names must
        // differ: an equal one would write over the earlier container.
        members.push_back({entry.baseName + ".cry", temp.Path() / (entry.baseName + ".cry")});
        MakeContainer(entry.productFile, entry.kind, entry.targetName, members.back().file, containerPassphrase,
                      progress.containerBytes);
    }
    WriteZip(archive, members, archivePassword, encryption, memberTime, progress.writing);
}

std::vector<ArchiveMember> ListArchive(const fs::path& archive)
{
    const Zip zip = OpenZip(archive, ZIP_RDONLY, "open");
    std::vector<ArchiveMember> members;
    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        if (zip_stat_index(zip.get(), static_cast<zip_uint64_t>(i), 0, &stat) != 0)
            throw ArchiveError("cannot read the directory of " + archive.string() + ": " + zip_strerror(zip.get()));
        // The name points into memory of the zip handle; ArchiveMember's string copies it, so the
        // list stays usable after the handle closes.
        members.push_back({stat.name, stat.size, stat.comp_size, stat.comp_method, stat.encryption_method});
    }
    return members;
}

bool ArchiveCheck::Sound() const
{
    // all_of is true for an empty list, so an archive without members fails through missing, which
    // then holds every base name.
    return missing.empty() && std::all_of(members.begin(), members.end(), [](const MemberCheck& m) { return m.problem.empty(); });
}

ArchiveCheck VerifyArchive(const fs::path& archive, std::string_view archivePassword, std::string_view containerPassphrase)
{
    const Zip zip = OpenZip(archive, ZIP_RDONLY, "open");
    ArchiveCheck check;
    // libzip wants a null-terminated string, which a string_view does not promise.
    const std::string password(archivePassword);
    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i)
        check.members.push_back(CheckMember(zip.get(), static_cast<zip_uint64_t>(i), password, containerPassphrase));
    // Looks at names alone, with exact case: a container that is present but damaged shows up as a
    // member's problem and not as missing.
    for (const std::string_view base : kContainerBaseNames) {
        const std::string member = std::string(base) + ".cry";
        if (std::none_of(check.members.begin(), check.members.end(), [&](const MemberCheck& m) { return m.name == member; }))
            check.missing.emplace_back(base);
    }
    return check;
}
