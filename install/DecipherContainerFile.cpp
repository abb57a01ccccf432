// Deciphering one payload container into its product file: its plain header
// (install/ContainerFormat.h), then the content to the end.
#include "cipher/ttmp.h"
#include "install/PlainContainer.h"

#include "cipher/EncipheredTexts.h"
#include "install/ContainerFormat.h"
#include "install/ContainerJob.h"
#include "platform/sys/AsciiCase.h"
#include "platform/vcl/SysUtils.h"
#include "platform/vcl/ZipBuilder.h"

#include <cryptopp/default.h>
#include <cryptopp/files.h>
#include <cryptopp/hex.h>
#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <cryptopp/md5.h>

#include <cstring>
#include <istream>
#include <ostream>

namespace {

constexpr size_t kBlock = 64 * 1024;

// Where a product file goes: kind 1 the Windows folder, kind 2 the system
// folder, kind 3 the plug-in folder, any other kind the base folder.
std::optional<std::string> TargetPath(sys::System& system, int kind, const std::string& base, const std::string& name)
{
    switch (kind) {
    case 1: {
        const auto folder = system.WindowsDirectory();
        return folder ? std::optional(*folder + "\\" + name) : std::nullopt;
    }
    case 2: {
        const auto folder = system.SystemDirectory();
        return folder ? std::optional(*folder + "\\" + name) : std::nullopt;
    }
    case 3:
        return base + "\\plugin\\" + name;
    default:
        return base + "\\" + name;
    }
}

// Reads the plain header; nothing when the text ends inside it.
std::optional<ContainerHeader> ReadHeader(std::istream& in)
{
    std::string bytes;
    for (size_t length; bytes.size() < (length = ContainerHeaderLength(bytes));) {
        const size_t have = bytes.size();
        bytes.resize(length);
        in.read(bytes.data() + have, static_cast<std::streamsize>(length - have));
        if (static_cast<size_t>(in.gcount()) != length - have)
            return std::nullopt;
    }
    return DecodeContainerHeader(bytes);
}

// Describes a failure of the file system; always false.
bool Fail(std::string* fileProblem, const std::string& text)
{
    if (fileProblem != nullptr)
        *fileProblem = text;
    return false;
}

std::optional<std::string> Md5Hex(sys::FileSystem& files, const std::string& path)
{
    auto in = files.OpenRead(path);
    if (!in)
        return std::nullopt;
    std::string digest;
    CryptoPP::Weak::MD5 md5;
    CryptoPP::FileSource(*in, true,
                         new CryptoPP::HashFilter(md5, new CryptoPP::HexEncoder(new CryptoPP::StringSink(digest), true)));
    return digest;
}

// The temporary file as the deciphering's sink. While the container before
// still holds the file, the plain text waits in memory, up to kMostPending
// bytes; the file is created once it is this container's.
class TempFileSink : public CryptoPP::Bufferless<CryptoPP::Sink> {
public:
    TempFileSink(sys::FileSystem& files, std::string path, ContainerTurn* turn)
        : files_(files), path_(std::move(path)), turn_(turn)
    {
    }

    // Creates the file if it is this container's, waiting for that when
    // asked to, and writes what waits; true when the file is open.
    bool Open(bool wait)
    {
        if (!file_ && !cannotCreate_ && (turn_ == nullptr || turn_->HoldsTempFile(wait))) {
            file_ = files_.OpenWrite(path_);
            cannotCreate_ = !file_;
            if (file_)
                file_->write(pending_.data(), static_cast<std::streamsize>(pending_.size()));
            pending_ = std::string();
        }
        return file_ != nullptr;
    }
    bool CannotCreate() const { return cannotCreate_; }
    // True when the file could not be created or a write to it failed.
    bool Broken() const { return cannotCreate_ || (file_ && !file_->good()); }

    size_t Put2(const CryptoPP::byte* bytes, size_t length, int, bool) override
    {
        if (file_) {
            file_->write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(length));
        } else if (!cannotCreate_) {
            if (pending_.empty())
                pending_.reserve(kMostPending + kBlock);  // grown once, not by doubling
            pending_.append(reinterpret_cast<const char*>(bytes), length);
            Open(pending_.size() >= kMostPending);
        }
        return 0;
    }

    // Writes out and closes the open file; true when every byte was written.
    bool Close()
    {
        file_->flush();
        const bool written = file_->good();
        file_.reset();
        return written;
    }
    // Closes the file, if it was created, and deletes it.
    void Discard()
    {
        const bool created = file_ != nullptr;
        file_.reset();
        if (created)
            files_.Delete(path_);
    }

private:
    static constexpr size_t kMostPending = 8 << 20;

    sys::FileSystem& files_;
    const std::string path_;
    ContainerTurn* const turn_;
    std::unique_ptr<std::ostream> file_;
    bool cannotCreate_ = false;
    std::string pending_;
};

}  // namespace

bool UnpackPlainContainer(sys::Services& services, const std::string& tempPath, std::string* fileProblem,
                          ContainerTurn* turn)
{
    sys::FileSystem& files = *services.files;
    auto plain = files.OpenRead(tempPath);
    const std::optional<ContainerHeader> header = plain ? ReadHeader(*plain) : std::nullopt;
    // The name comes from outside: only a plain file name may pick a target.
    const auto target = header && IsPlainMemberName(header->name)
                             ? TargetPath(*services.system, header->kind, ExtractFileDir(tempPath), header->name)
                             : std::nullopt;
    if (!target || (turn != nullptr && !turn->MayWriteTarget())) {
        plain.reset();
        files.Delete(tempPath);
        return false;
    }

    bool copied = true;
    if (auto out = files.OpenWrite(*target)) {
        std::vector<char> block(kBlock);
        while (plain->read(block.data(), static_cast<std::streamsize>(block.size())) || plain->gcount() > 0)
            out->write(block.data(), plain->gcount());
        out->flush();
        copied = out->good();
    }
    plain.reset();
    files.Delete(tempPath);
    if (turn != nullptr)
        turn->TempFileFreed();
    if (!copied)
        return Fail(fileProblem, "The file " + *target + " cannot be written.");

    const std::optional<std::string> computed = Md5Hex(files, *target);
    if (!computed)
        return Fail(fileProblem, "The unpacked file " + *target + " cannot be read.");
    return sys::EqualsIgnoringCase(header->digest, *computed);
}

bool ttmp::DecipherContainerFile(sys::Services& services, const std::string& containerPath,
                                 const std::string& tempPath, std::string* fileProblem, ContainerTurn* turn)
{
    sys::FileSystem& files = *services.files;

    char passphrase[1024];
    std::strncpy(passphrase, DecipherText(EncContainerPassphrase), sizeof passphrase - 1);
    passphrase[sizeof passphrase - 1] = '\0';

    // The container deciphers into the temporary file; its key check, padding
    // and MAC are checked, and a container failing any of them is refused
    // before a product file is written.
    {
        TempFileSink temp(files, tempPath, turn);
        temp.Open(false);
        if (temp.CannotCreate())
            return Fail(fileProblem, "The temporary file " + tempPath + " cannot be created.");
        auto container = files.OpenRead(containerPath);
        if (!container) {
            temp.Discard();
            return Fail(fileProblem, "The container file " + containerPath + " cannot be opened.");
        }
        bool deciphered = true;
        try {
            // Pumped a block at a time, so that a refused turn stops it early.
            CryptoPP::FileSource source(*container, false,
                                        new CryptoPP::LegacyDecryptorWithMAC(passphrase, new CryptoPP::Redirector(temp)));
            const auto refused = [turn] { return turn != nullptr && turn->Refused(); };
            while (!refused() && !temp.Broken() && source.Pump(kBlock) > 0) {
            }
            deciphered = !refused();
            if (deciphered && !temp.Broken())
                source.PumpAll();
        } catch (const CryptoPP::Exception&) {
            deciphered = false;
        }
        container.reset();
        files.Delete(containerPath);
        // What still waits in memory goes to the file once it is free.
        if (!deciphered || !temp.Open(true)) {
            temp.Discard();
            return temp.CannotCreate() ? Fail(fileProblem, "The temporary file " + tempPath + " cannot be created.")
                                       : false;
        }
        if (!temp.Close()) {
            files.Delete(tempPath);
            return Fail(fileProblem, "The temporary file " + tempPath + " cannot be written.");
        }
    }

    return UnpackPlainContainer(services, tempPath, fileProblem, turn);
}
