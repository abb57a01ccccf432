// Deciphering one payload container into the temporary file, which is then
// unpacked into its product file.
#include "cipher/ttmp.h"

#include "cipher/EncipheredTexts.h"
#include "install/FileProblem.h"
#include "install/PlainContainer.h"

#include <cryptopp/default.h>
#include <cryptopp/files.h>

#include <cstring>
#include <istream>
#include <ostream>

namespace {

constexpr size_t kBlock = 64 * 1024;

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
            if (turn_ == nullptr || turn_->MakeWayFor(path_))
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

}  // namespace

bool ttmp::DecipherContainerFile(sys::Services& services, const std::string& containerPath, const std::string& tempPath,
                                 const std::string& productFolder, std::string* fileProblem, UnpackingTurn* turn)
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
            return FileProblem(fileProblem, FileCannotBe(files, "temporary file", tempPath, "created"));
        auto container = files.OpenRead(containerPath);
        if (!container)
            return FileProblem(fileProblem, "The container file " + containerPath + " cannot be opened.");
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
            return temp.CannotCreate()
                       ? FileProblem(fileProblem, FileCannotBe(files, "temporary file", tempPath, "created"))
                       : false;
        if (!temp.Close())
            return FileProblem(fileProblem, FileCannotBe(files, "temporary file", tempPath, "written"));
    }

    return UnpackPlainContainer(services, tempPath, productFolder, fileProblem, turn);
}
