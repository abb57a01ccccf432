// Unpacking containers on threads of their own, one after the other's step.
#include "install/ContainerJob.h"

#include "cipher/ttmp.h"

ContainerTurn::ContainerTurn(bool allowed)
{
    if (allowed)
        allowed_ = true;
}

void ContainerTurn::Allow(bool writeTarget)
{
    {
        const std::lock_guard lock(mutex_);
        if (!allowed_)
            allowed_ = writeTarget;
    }
    changed_.notify_all();
}

void ContainerTurn::WaitTempFileFreed()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return tempFileFreed_; });
}

bool ContainerTurn::Refused()
{
    const std::lock_guard lock(mutex_);
    return allowed_ == false;
}

bool ContainerTurn::MayWriteTarget()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return allowed_.has_value(); });
    return *allowed_;
}

void ContainerTurn::TempFileFreed()
{
    {
        const std::lock_guard lock(mutex_);
        tempFileFreed_ = true;
    }
    changed_.notify_all();
}

ContainerJob::ContainerJob(ttmp& deciphering, sys::Services& services, const std::string& containerPath,
                           const std::string& tempPath, bool allowed)
    : turn_(allowed)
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
    turn_.Allow(false);
    if (result_.valid())
        result_.wait();
}
