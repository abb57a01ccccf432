// Deciphering one payload container into the temporary file.
#include "install/DecipherContainerFile.h"

#include "install/FileProblem.h"
#include "install/ParallelDecipher.h"
#include "install/UnpackingTurn.h"
#include "platform/sys/Services.h"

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

    // Creates the file if it is this container's now, and writes what
    // waits; true when the file is open.
    bool OpenIfHeld()
    {
        if (Openable() && (turn_ == nullptr || turn_->HoldsTempFile()))
            Create();
        return file_ != nullptr;
    }
    // The same once the file is this container's, waiting for that.
    bool OpenWhenHeld()
    {
        if (Openable() && (turn_ == nullptr || turn_->WaitForTempFile()))
            Create();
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
        if (full ? OpenWhenHeld() : OpenIfHeld()) {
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
    bool Openable() const { return !file_ && !cannotCreate_; }
    void Create()
    {
        if (turn_ == nullptr || turn_->MakeWayFor(path_))
            file_ = files_.OpenWrite(path_);
        cannotCreate_ = !file_;
        if (file_)
            file_->write(pending_.data(), static_cast<std::streamsize>(pending_.size()));
        pending_ = std::string();
    }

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

bool DecipherContainerFile(sys::Services& services, const std::string& passphrase, const std::string& containerPath,
                           const std::string& tempPath, std::string* fileProblem, UnpackingTurn* turn)
{
    sys::FileSystem& files = *services.files;
    // The container deciphers into the temporary file on all the machine's
    // threads.
    {
        TempFileSink temp(files, tempPath, turn);
        temp.OpenIfHeld();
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
        if (!deciphered || !temp.OpenWhenHeld())
            return temp.CannotCreate()
                       ? FileProblem(fileProblem, FileCannotBe(files, "temporary file", tempPath, "created"))
                       : false;
        if (!temp.Close())
            return FileProblem(fileProblem, FileCannotBe(files, "temporary file", tempPath, "written"));
    }
    return true;
}
