/*
 * Turns a product file into an enciphered container and checks the names and kinds that go into
 * it. MakeContainer reads the product twice through ReadChunks: the first pass feeds the MD5 and
 * the salt, the second feeds the encryptor. One pass would not do, because the header with the
 * digest precedes the content and the salt must be final before the first byte is enciphered.
 */
#include "tools/Container.h"

#include "container/ContainerFormat.h"
#include "platform/util/PlainName.h"
#include "tools/Bytes.h"
#include "tools/LegacyEncryptor.h"

#include <cryptopp/files.h>
#include <cryptopp/hex.h>
// Crypto++ offers the namespace Weak only when this is defined before md5.h is included.
#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <cryptopp/md5.h>

#include <charconv>
#include <functional>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr size_t kChunk = 1 << 20;
constexpr std::string_view kSaltPurpose = "orlisto container salt";

void CheckProduct(const fs::path& product)
{
    std::error_code error;
    if (!fs::exists(product, error))
        throw std::runtime_error("product file not found: " + product.string());
    if (!fs::is_regular_file(product, error))
        throw std::runtime_error("product file is not a regular file: " + product.string());
}

// Reads a file in chunks, handing each to use; returns the bytes read.
std::uint64_t ReadChunks(const fs::path& file, const std::function<void(const CryptoPP::byte*, size_t)>& use)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read product file " + file.string());
    std::vector<char> chunk(kChunk);
    std::uint64_t done = 0;
    // The last, partly filled read sets the fail bit although it delivered bytes, so gcount
    // decides whether they are used. A file of 2.5 MiB gives two full chunks and one of 524,288
    // bytes; an empty file never calls use and returns 0.
    while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
        const auto got = static_cast<size_t>(in.gcount());
        use(reinterpret_cast<const CryptoPP::byte*>(chunk.data()), got);
        done += got;
    }
    // The loop also ends on a device error, which only the bad bit tells from a normal end of
    // file.
    if (in.bad())
        throw std::runtime_error("cannot read product file " + file.string());
    return done;
}

}  // namespace

void CheckTargetName(std::string_view name, std::string_view label)
{
    if (const auto problem = util::PlainFileNameProblem(name))
        throw std::invalid_argument(std::string(label) + " " + *problem);
}

void CheckTargetKind(long long kind)
{
    if (kind < 0 || kind > 255)
        throw std::invalid_argument("target kind " + std::to_string(kind) + " is outside 0..255");
}

int ParseTargetKind(std::string_view text)
{
    long long kind = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), kind);
    // A number too large for long long gets the same message as 300 does from CheckTargetKind, as
    // it is a number, just out of range.
    if (error == std::errc::result_out_of_range)
        throw std::invalid_argument("target kind " + std::string(text) + " is outside 0..255");
    // from_chars stops at the first character that does not fit, so "12x" leaves end before the x
    // and is refused. It skips no leading blanks and takes no plus sign.
    if (error != std::errc{} || end != text.data() + text.size() || text.empty())
        throw std::invalid_argument("target kind \"" + std::string(text) + "\" is not a number");
    CheckTargetKind(kind);
    return static_cast<int>(kind);
}

std::string FileMd5Hex(const fs::path& file, std::uint64_t& size, SaltHash* salt)
{
    CheckProduct(file);
    CryptoPP::Weak::MD5 md5;
    // The size is the count of bytes that were hashed, not what the file system reports, so
    // digest, salt and size describe the same data.
    size = ReadChunks(file, [&](const CryptoPP::byte* data, size_t length) {
        md5.Update(data, length);
        if (salt != nullptr)
            salt->Update(data, length);
    });
    CryptoPP::byte digest[CryptoPP::Weak::MD5::DIGESTSIZE];
    md5.Final(digest);
    std::string hex;
    CryptoPP::StringSource(digest, sizeof digest, true, new CryptoPP::HexEncoder(new CryptoPP::StringSink(hex), true));
    return hex;
}

void MakeContainer(const fs::path& product, int kind, std::string_view targetName, const fs::path& container,
                   std::string_view passphrase, const ProgressFunction& progress)
{
    CheckTargetKind(kind);
    CheckTargetName(targetName);
    SaltHash salt(passphrase, kSaltPurpose);
    std::uint64_t size = 0;
    const std::string digest = FileMd5Hex(product, size, &salt);
    const std::string header = EncodeContainerHeader({kind, std::string(targetName), digest});
    // The salt covers all the container holds: the content, the header, and
    // the content's length, which tells the two apart.
    salt.Update(header.data(), header.size());
    CryptoPP::byte sizeBytes[8];
    // Lowest byte first whatever the machine's byte order, so the salt is the same everywhere: a
    // size of 258 gives 2, 1 and six zeros.
    for (size_t i = 0; i < sizeof sizeBytes; ++i)
        sizeBytes[i] = static_cast<CryptoPP::byte>(size >> (8 * i));
    salt.Update(sizeBytes, sizeof sizeBytes);

    try {
        LegacyEncryptor encryptor(passphrase, salt.Salt(LegacyEncryptor::kSaltLength),
                                  new CryptoPP::FileSink(container.string().c_str(), true));
        encryptor.Input().Put(Bytes(header), header.size());
        std::uint64_t done = 0;
        ReadChunks(product, [&](const CryptoPP::byte* data, size_t length) {
            encryptor.Input().Put(data, length);
            done += length;
            if (progress)
                progress(done, size);
        });
        // A product that grew or shrank between the passes no longer fits the digest and size
        // already used, so the container is given up before it is finished.
        if (done != size)
            throw std::runtime_error("product file changed while it was packed: " + product.string());
        encryptor.Input().MessageEnd();
    } catch (const std::exception& e) {
        // The encryptor belonged to the try block and is destroyed by now, so the partial file is
        // removed after its writer is gone.
        std::error_code ignored;
        fs::remove(container, ignored);
        // Crypto++ exceptions do not derive from std::runtime_error, so they are converted for the
        // callers; others go on with their own type.
        if (dynamic_cast<const CryptoPP::Exception*>(&e) != nullptr)
            throw std::runtime_error("cannot make container " + container.string() + ": " + e.what());
        throw;
    }
}
