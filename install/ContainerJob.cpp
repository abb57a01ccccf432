// Unpacking containers on threads of their own, one after the other's step.
#include "install/ContainerJob.h"

#include "cipher/ttmp.h"

ContainerTurn::ContainerTurn(bool first) : holdsTempFile_(first)
{
    if (first)
        allowed_ = true;
}

void ContainerTurn::Allow(bool writeTarget)
{
    Change([&] {
        // Once given, the word stands: the destructor's refusal changes nothing for a job already
        // allowed.
        if (!allowed_)
            allowed_ = writeTarget;
    });
}

void ContainerTurn::HandTempFile()
{
    Change([this] { holdsTempFile_ = true; });
}

void ContainerTurn::WaitTempFileFreed()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return tempFileFreed_; });
}

bool ContainerTurn::Refused()
{
    const std::lock_guard lock(mutex_);
    // An empty optional does not equal false, so a turn still without its word is not refused.
    return allowed_ == false;
}

bool ContainerTurn::HoldsTempFile(bool wait)
{
    std::unique_lock lock(mutex_);
    // A refusal ends the wait too, so the answer can be false even after waiting.
    if (wait)
        changed_.wait(lock, [this] { return holdsTempFile_ || allowed_ == false; });
    return holdsTempFile_;
}

bool ContainerTurn::MayWriteTarget()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return allowed_.has_value(); });
    return *allowed_;
}

void ContainerTurn::TempFileFreed()
{
    Change([this] { tempFileFreed_ = true; });
}

ContainerJob::ContainerJob(ttmp& deciphering, sys::Services& services, const std::string& containerPath,
                           const std::string& tempPath, bool first)
    : turn_(first)
{
    result_ = std::async(std::launch::async, [this, &deciphering, &services, containerPath, tempPath] {
        // However it ends, the one waiting for the temporary file is woken.
        struct EndOfTurn {
            ContainerTurn& turn;
            ~EndOfTurn() { turn.TempFileFreed(); }
        } const end{turn_};
        return deciphering.DecipherContainerFile(services, containerPath, tempPath, &fileProblem_, &turn_);
    });
}

ContainerJob::~ContainerJob()
{
    // Refusing comes before waiting, since a thread blocked for the temporary file or the owner's
    // word might otherwise never end. That thread uses turn_ and fileProblem_, which must outlive
    // it. After Result() the future is no longer valid.
    turn_.Allow(false);
    if (result_.valid())
        result_.wait();
}
