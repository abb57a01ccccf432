// Deciphering one payload container into its product file: its plain header
// (install/ContainerFormat.h), then the content to the end.
#include "cipher/ttmp.h"
#include "install/PlainContainer.h"

#include "cipher/EncipheredTexts.h"
#include "install/ContainerFormat.h"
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

// The MD5 of a file as it stands on disk; nothing when it cannot be read to
// its end.
std::optional<std::string> Md5Hex(sys::FileSystem& files, const std::string& path)
{
    auto in = files.OpenRead(path);
    if (!in)
        return std::nullopt;
    std::string digest;
    try {
        CryptoPP::Weak::MD5 md5;
        CryptoPP::FileSource(*in, true,
                             new CryptoPP::HashFilter(md5, new CryptoPP::HexEncoder(new CryptoPP::StringSink(digest), true)));
    } catch (const CryptoPP::Exception&) {
        return std::nullopt;  // a read error on the way
    }
    return digest;
}

// The temporary file as the deciphering's sink. While the container before
// still holds the file, the plain text waits in memory, up to kMostPending
// bytes; the file is created once it is this container's. A file still open
// when the sink goes (an error ended the deciphering) is deleted.
class TempFileSink : public CryptoPP::Bufferless<CryptoPP::Sink> {
public:
    TempFileSink(sys::FileSystem& files, std::string path, UnpackingTurn* turn)
        : files_(files), path_(std::move(path)), turn_(turn)
    {
    }
    ~TempFileSink() override { Discard(); }

    // Creates the file if it is this container's, waiting for that when
    // asked to, and writes what waits; true when the file is open.
    bool Open(bool wait)
    {
        if (!file_ && !cannotCreate_ && (turn_ == nullptr || turn_->HoldsTempFile(wait))) {
            file_ = files_.OpenWrite(path_);
            cannotCreate_ = !file_;
            if (file_) {
                if (turn_ != nullptr)
                    turn_->Wrote(path_);
                file_->write(pending_.data(), static_cast<std::streamsize>(pending_.size()));
            }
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

    // Writes out and closes the open file; true when every byte was written
    // (else the file is deleted when the sink goes).
    bool Close()
    {
        file_->flush();
        if (!file_->good())
            return false;
        file_.reset();
        return true;
    }

private:
    // Closes the file, if it is open, and deletes it.
    void Discard()
    {
        const bool created = file_ != nullptr;
        file_.reset();
        if (created)
            files_.Delete(path_);
    }

    static constexpr size_t kMostPending = 8 << 20;

    sys::FileSystem& files_;
    const std::string path_;
    UnpackingTurn* const turn_;
    std::unique_ptr<std::ostream> file_;
    bool cannotCreate_ = false;
    std::string pending_;
};

// The end of the temporary file: it is deleted, and the container after this
// one may take it. Comes however the unpacking ends, at the latest when this
// goes.
class TempFileEnd {
public:
    TempFileEnd(sys::FileSystem& files, const std::string& path, UnpackingTurn* turn)
        : files_(files), path_(path), turn_(turn)
    {
    }
    TempFileEnd(const TempFileEnd&) = delete;
    TempFileEnd& operator=(const TempFileEnd&) = delete;
    ~TempFileEnd() { Now(); }

    void Now()
    {
        if (done_)
            return;
        done_ = true;
        files_.Delete(path_);
        if (turn_ != nullptr)
            turn_->TempFileGone();
    }

private:
    sys::FileSystem& files_;
    const std::string& path_;
    UnpackingTurn* const turn_;
    bool done_ = false;
};

}  // namespace

bool UnpackPlainContainer(sys::Services& services, const std::string& tempPath, std::string* fileProblem,
                          UnpackingTurn* turn)
{
    sys::FileSystem& files = *services.files;
    TempFileEnd tempFileEnd(files, tempPath, turn);  // made before the file is opened, so it goes after it is closed
    auto plain = files.OpenRead(tempPath);
    const std::optional<ContainerHeader> header = plain ? ReadHeader(*plain) : std::nullopt;
    // The name comes from outside: only a plain file name may pick a target.
    const auto target = header && IsPlainMemberName(header->name)
                            ? TargetPath(*services.system, header->kind, ExtractFileDir(tempPath), header->name)
                            : std::nullopt;
    if (!target || (turn != nullptr && !turn->MayWriteTarget()))
        return false;

    bool copied = true;
    if (auto out = files.OpenWrite(*target)) {
        if (turn != nullptr)
            turn->Wrote(*target);
        std::vector<char> block(kBlock);
        while (plain->read(block.data(), static_cast<std::streamsize>(block.size())) || plain->gcount() > 0)
            out->write(block.data(), plain->gcount());
        out->flush();
        copied = out->good();
    }
    plain.reset();
    tempFileEnd.Now();
    if (!copied)
        return Fail(fileProblem, "The file " + *target + " cannot be written.");

    const std::optional<std::string> computed = Md5Hex(files, *target);
    if (!computed)
        return Fail(fileProblem, "The unpacked file " + *target + " cannot be read.");
    return sys::EqualsIgnoringCase(header->digest, *computed);
}

bool ttmp::DecipherContainerFile(sys::Services& services, const std::string& containerPath,
                                 const std::string& tempPath, std::string* fileProblem, UnpackingTurn* turn)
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
        if (!container)
            return Fail(fileProblem, "The container file " + containerPath + " cannot be opened.");
        bool deciphered = true;
        try {
            // Pumped a block at a time, so that a stopped turn stops it early.
            CryptoPP::FileSource source(*container, false,
                                        new CryptoPP::LegacyDecryptorWithMAC(passphrase, new CryptoPP::Redirector(temp)));
            const auto stopped = [turn] { return turn != nullptr && turn->Stopped(); };
            while (!stopped() && !temp.Broken() && source.Pump(kBlock) > 0) {
            }
            deciphered = !stopped();
            if (deciphered && !temp.Broken())
                source.PumpAll();
        } catch (const CryptoPP::Exception&) {
            deciphered = false;
        }
        container.reset();
        files.Delete(containerPath);
        // What still waits in memory goes to the file once it is free.
        if (!deciphered || !temp.Open(true))
            return temp.CannotCreate() ? Fail(fileProblem, "The temporary file " + tempPath + " cannot be created.")
                                       : false;
        if (!temp.Close())
            return Fail(fileProblem, "The temporary file " + tempPath + " cannot be written.");
    }

    return UnpackPlainContainer(services, tempPath, fileProblem, turn);
}
