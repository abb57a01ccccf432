#pragma once

#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <string>

class ttmp;
namespace sys {
struct Services;
}

// Keeps the unpacking of one container in step with the one before it when
// the two overlap: it writes the temporary file once the one before has let
// it go, and its product file only once the one before has passed its digest
// check. Refused, it stops without writing either. The first container of an
// install holds the temporary file and may write its product file from the
// start.
class ContainerTurn {
public:
    explicit ContainerTurn(bool first);

    // The owner's side: lets the product file be written, or refuses it; only
    // the first word counts.
    void Allow(bool writeTarget);
    // Hands over the temporary file, which the one before has let go.
    void HandTempFile();
    // Waits until this unpacking has let the temporary file go (or ended).
    void WaitTempFileFreed();

    // The unpacking's side.
    bool Refused();
    // Whether the temporary file is this unpacking's; when asked to, waits
    // until it is or the unpacking is refused.
    bool HoldsTempFile(bool wait);
    bool MayWriteTarget();  // waits for the owner's word
    void TempFileFreed();

private:
    // Makes a change under the lock and wakes every waiter.
    template <typename Changing>
    void Change(Changing changing)
    {
        {
            const std::lock_guard lock(mutex_);
            changing();
        }
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<bool> allowed_;
    bool holdsTempFile_ = false;
    bool tempFileFreed_ = false;
};

// One payload container unpacked by DecipherContainerFile on a thread of its
// own, in the turn it was given. Dropped while still held, it is refused and
// waited for.
class ContainerJob {
public:
    ContainerJob(ttmp& deciphering, sys::Services& services, const std::string& containerPath,
                 const std::string& tempPath, bool first);
    ~ContainerJob();
    ContainerJob(const ContainerJob&) = delete;
    ContainerJob& operator=(const ContainerJob&) = delete;

    ContainerTurn& Turn() { return turn_; }
    // Waits for the end; true when the product file stands at its target with
    // the right digest. Asked once.
    bool Result() { return result_.get(); }
    // What went wrong with the file system, after a false result; empty when a
    // check failed instead.
    const std::string& FileProblem() const { return fileProblem_; }

private:
    ContainerTurn turn_;
    std::string fileProblem_;
    std::future<bool> result_;
};
