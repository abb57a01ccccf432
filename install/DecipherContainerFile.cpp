// Deciphering one payload container into the temporary file, which is then
// unpacked into its product file.
#include "cipher/ttmp.h"

#include "cipher/EncipheredTexts.h"
#include "install/FileProblem.h"
#include "install/PlainContainer.h"

#include "install/ParallelDecipher.h"

#include <cstring>
#include <istream>
#include <ostream>

namespace {

// The temporary file as the deciphering's sink. While the container before
// still holds the file, the plain text waits in memory, up to kMostPending
// bytes; the file is created once it is this container's. A file still open
// when the sink goes (an error ended the deciphering) is deleted.
class TempFileSink {
public:
    TempFileSink(sys::FileSystem& files, std::string path, UnpackingTurn* turn)
        : files_(files), path_(std::move(path)), turn_(turn)
    {
    }
    ~TempFileSink() { Discard(); }
    TempFileSink(const TempFileSink&) = delete;
    TempFileSink& operator=(const TempFileSink&) = delete;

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

    // Writes to the file, or keeps the bytes until it is this container's,
    // waiting for that rather than keeping more than kMostPending. Bytes
    // that cannot be written (the turn stopped while waiting, the file cannot
    // be created) are of no use and dropped.
    void Write(const char* bytes, size_t length)
    {
        const bool full = pending_.size() + length > kMostPending;
        if (Open(full)) {
            file_->write(bytes, static_cast<std::streamsize>(length));
        } else if (!cannotCreate_ && !full) {
            if (pending_.empty())
                pending_.reserve(kMostPending);  // grown once, not by doubling
            pending_.append(bytes, length);
        }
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

    // The container deciphers into the temporary file on all the machine's
    // threads; its key check, padding and MAC are checked, and a container
    // failing any of them is refused before a product file is written.
    {
        TempFileSink temp(files, tempPath, turn);
        temp.Open(false);
        if (temp.CannotCreate())
            return FileProblem(fileProblem, FileCannotBe(files, "temporary file", tempPath, "created"));
        auto container = files.OpenRead(containerPath);
        if (!container)
            return FileProblem(fileProblem, "The container file " + containerPath + " cannot be opened.");
        // Stopped between chunks, as soon as the turn is stopped or the file
        // cannot be written.
        const auto stopped = [turn] { return turn != nullptr && turn->Stopped(); };
        ParallelDecipher decipher(passphrase, ParallelDecipher::MachineThreads());
        const ParallelDecipher::Outcome outcome = decipher.Run(
            *container, [&temp](const char* bytes, size_t length) { temp.Write(bytes, length); },
            [&] { return !stopped() && !temp.Broken(); });
        const bool deciphered = outcome == ParallelDecipher::Outcome::Deciphered ||
                                (outcome == ParallelDecipher::Outcome::Interrupted && !stopped());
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
