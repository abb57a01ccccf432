/*
 * Makes install archives for tests out of the sample product, in layers: PlainContainer puts a
 * header before the content, EncipherContainer turns that into a container's bytes, and ArchiveOf
 * zips containers under the archive password. SampleContainers gets its containers from
 * MakeContainer, and its callback can replace one before archiving, which is how
 * SampleArchiveWithALargeFile brings in its big file. The input paths come from macros set by the
 * build.
 */
#include "support/Distribution.h"

#include "container/ContainerFormat.h"
#include "support/ZipMaker.h"
#include "tools/Container.h"

#include <cryptopp/default.h>
#include <cryptopp/filters.h>
#include <cryptopp/hex.h>
// Must stand before the md5.h include: Crypto++ provides the name CryptoPP::Weak::MD5, used below,
// only when this is defined.
#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <cryptopp/md5.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

Secrets SampleSecrets()
{
    return ReadSecrets(ORLISTO_SECRETS_FILE);
}

std::vector<ManifestEntry> SampleManifest()
{
    return ReadManifest(ORLISTO_MANIFEST, ORLISTO_PRODUCT_FILES);
}

std::string BuiltDistributionFile(const std::string& name)
{
    return (fs::path(ORLISTO_DIST_DIR) / name).string();
}

std::string PlainContainer(int kind, const std::string& name, const std::string& digest, const std::string& content)
{
    return EncodeContainerHeader({kind, name, digest}) + content;
}

std::string EncipherContainer(const std::string& plain, const std::string& passphrase)
{
    std::string out;
    // With true the source pumps its whole input inside the constructor, so out is complete after
    // this statement. The source owns the filter and the filter its sink, so neither needs a
    // delete.
    CryptoPP::StringSource(plain, true,
                           new CryptoPP::LegacyEncryptorWithMAC(passphrase.c_str(), new CryptoPP::StringSink(out)));
    return out;
}

std::string Md5Hex(const std::string& bytes)
{
    std::string digest;
    // The filter below keeps a reference to this object, so it has to outlive the pipeline.
    CryptoPP::Weak::MD5 md5;
    CryptoPP::StringSource(bytes, true,
                           new CryptoPP::HashFilter(md5, new CryptoPP::HexEncoder(new CryptoPP::StringSink(digest))));
    return digest;
}

std::string ArchiveOf(const std::vector<std::pair<std::string, std::string>>& containers)
{
    std::vector<ZipMember> members;
    for (const auto& [baseName, bytes] : containers)
        members.push_back({baseName + ".cry", bytes});
    return MakeZip(members, SampleSecrets().archivePassword, ZipCipher::Aes256);
}

std::vector<std::pair<std::string, std::string>> SampleContainers(
    const std::function<void(const std::string&, std::string&)>& change)
{
    // A random suffix keeps test processes that run at the same time out of each other's folder.
    std::random_device random;
    const fs::path folder = fs::temp_directory_path() / ("orlisto-containers-" + std::to_string(random()));
    fs::create_directories(folder);
    const Secrets secrets = SampleSecrets();
    std::vector<std::pair<std::string, std::string>> containers;
    for (const ManifestEntry& entry : SampleManifest()) {
        const fs::path file = folder / (entry.baseName + ".cry");
        // MakeContainer writes to a file, hence the temporary folder; the bytes are read back
        // right after.
        MakeContainer(entry.productFile, entry.kind, entry.targetName, file, secrets.containerPassphrase);
        std::ifstream in(file, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        std::string container = bytes.str();
        // The default argument is an empty function, and calling one throws. The callback sees the
        // bytes already enciphered, so a change of content means building a new container.
        if (change)
            change(entry.baseName, container);
        containers.emplace_back(entry.baseName, container);
    }
    fs::remove_all(folder);
    return containers;
}

LargeArchive SampleArchiveWithALargeFile(size_t size)
{
    std::string large(size, '\0');
    // A fixed seed gives the same bytes on every run.
    std::mt19937 random(7);
    for (char& byte : large)
        byte = static_cast<char>(random());
    const std::vector<ManifestEntry> manifest = SampleManifest();
    // The result is dereferenced at once, so the sample manifest must have an entry for the
    // product folder.
    const ManifestEntry first = *std::find_if(manifest.begin(), manifest.end(), [](const ManifestEntry& entry) {
        return TargetFolderOf(entry.kind) == TargetFolder::Product;
    });
    const std::string bytes = ArchiveOf(SampleContainers([&](const std::string& baseName, std::string& container) {
        if (baseName == first.baseName)
            container = EncipherContainer(PlainContainer(first.kind, first.targetName, Md5Hex(large), large),
                                          SampleSecrets().containerPassphrase);
    }));
    return {bytes, first.targetName, size};
}

// The path is passed without quotes: C:\A B\p.exe gives the command "C:\A B\p.exe" "%1", quoted
// because of the blank, and the icon C:\A B\p.exe,0, unquoted.
std::vector<std::pair<std::string, std::string>> ProjectFileAssociation(const std::string& program)
{
    return {
        {".orl", "Orlisto.Project"},
        {"Orlisto.Project", "Orlisto Project"},
        {"Orlisto.Project\\shell", "open"},
        {"Orlisto.Project\\shell\\open", "open"},
        {"Orlisto.Project\\shell\\open\\command", "\"" + program + "\" \"%1\""},
        {"Orlisto.Project\\DefaultIcon", program + ",0"},
    };
}
