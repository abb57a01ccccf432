/*
 * Deciphers a container that arrives in pieces and checks what comes out, without storing the
 * content. Put pushes bytes through the decryptor into ContainerSink, which keeps the header and
 * hashes the rest. Finish must come once, after the last Put: it ends the message, takes the
 * result from the sink and checks the name and digest. Crypto++ errors leave as ContainerError.
 */
#include "tools/ContainerReader.h"

#include "container/ContainerFormat.h"
#include "platform/util/AsciiCase.h"
#include "tools/Bytes.h"
#include "tools/Container.h"

#include <cryptopp/default.h>
#include <cryptopp/hex.h>
#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <cryptopp/md5.h>

#include <array>
#include <fstream>

namespace {

using CryptoPP::byte;

// Collects the plain header, then hashes the content as it passes.
class ContainerSink : public CryptoPP::Bufferless<CryptoPP::Sink> {
public:
    size_t Put2(const byte* in, size_t length, int, bool) override
    {
        // Pieces arrive cut at arbitrary places, so one may hold the end of the header and the
        // start of the content. Going byte by byte stops exactly at the border, and what remains
        // is hashed.
        while (length > 0 && !HeaderComplete()) {
            header_.push_back(static_cast<char>(*in++));
            --length;
        }
        md5_.Update(in, length);
        contentSize_ += length;
        return 0;
    }

    // Asked again after each byte, with the header as far as it has come; ContainerHeaderLength
    // must give more than the current size until the header is whole.
    bool HeaderComplete() const { return header_.size() >= ContainerHeaderLength(header_); }

    ContainerContent Content()
    {
        if (!HeaderComplete())
            throw ContainerError("the container ends inside its header");
        ContainerContent content;
        ContainerHeader header = DecodeContainerHeader(header_);
        content.kind = header.kind;
        content.targetName = std::move(header.name);
        content.storedDigest = std::move(header.digest);
        content.contentSize = contentSize_;
        std::array<byte, CryptoPP::Weak::MD5::DIGESTSIZE> digest{};
        // Final also resets the hash, so Content gives the right digest only on its first call.
        md5_.Final(digest.data());
        CryptoPP::HexEncoder hex(new CryptoPP::StringSink(content.contentMd5), true);
        hex.Put(digest.data(), digest.size());
        hex.MessageEnd();
        return content;
    }

private:
    std::string header_;
    CryptoPP::Weak::MD5 md5_;
    std::uint64_t contentSize_ = 0;
};

// A failed key check points to the passphrase and a failed MAC to the data, so the two get
// messages of their own ahead of the general one.
[[noreturn]] void Rethrow(const CryptoPP::Exception& e)
{
    if (dynamic_cast<const CryptoPP::KeyBadErr*>(&e) != nullptr)
        throw ContainerError("the container does not decipher under the container passphrase (key check failed)");
    if (dynamic_cast<const CryptoPP::MACBadErr*>(&e) != nullptr)
        throw ContainerError("the container is damaged (MAC check failed)");
    throw ContainerError(std::string("the container does not decipher: ") + e.what());
}

}  // namespace

struct ContainerReader::Impl {
    // The decryptor owns and deletes the sink; this pointer only reaches it later. It has to be
    // declared before the decryptor, since members are initialized in that order and the decryptor
    // receives it.
    ContainerSink* sink;
    CryptoPP::LegacyDecryptorWithMAC decryptor;

    explicit Impl(std::string_view passphrase)
        : sink(new ContainerSink),
          decryptor(Bytes(passphrase), passphrase.size(), sink)
    {
    }
};

ContainerReader::ContainerReader(std::string_view passphrase) : impl_(std::make_unique<Impl>(passphrase)) {}

// Defined here, where Impl is complete, because unique_ptr needs the full type to delete it.
ContainerReader::~ContainerReader() = default;

void ContainerReader::Put(const void* data, std::size_t size)
{
    try {
        impl_->decryptor.Put(static_cast<const byte*>(data), size);
    } catch (const CryptoPP::Exception& e) {
        Rethrow(e);
    }
}

ContainerContent ContainerReader::Finish()
{
    try {
        // The MAC stands at the end of the data and is compared only now, and the last deciphered
        // bytes reach the sink only now, so Content must wait for this call.
        impl_->decryptor.MessageEnd();
    } catch (const CryptoPP::Exception& e) {
        Rethrow(e);
    }
    ContainerContent content = impl_->sink->Content();
    try {
        CheckTargetName(content.targetName);
    } catch (const std::invalid_argument& e) {
        throw ContainerError(e.what());
    }
    // Tested apart from the comparison below, so that a digest of the wrong length is not reported
    // as changed content.
    if (content.storedDigest.size() != 32)
        throw ContainerError("the container's digest has " + std::to_string(content.storedDigest.size()) +
                             " characters instead of 32");
    if (!util::EqualsIgnoringCase(content.storedDigest, content.contentMd5))
        throw ContainerError("the content does not match its digest");
    return content;
}

ContainerContent CheckContainerFile(const std::filesystem::path& file, std::string_view passphrase)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw ContainerError("cannot open container " + file.string());
    ContainerReader reader(passphrase);
    std::array<char, 65536> buffer{};
    // The final short read fails but still delivers bytes: 100,000 bytes come as 65,536 and then
    // 34,464.
    while (in.read(buffer.data(), buffer.size()) || in.gcount() > 0)
        reader.Put(buffer.data(), static_cast<size_t>(in.gcount()));
    if (in.bad())
        throw ContainerError("cannot read container " + file.string());
    return reader.Finish();
}
