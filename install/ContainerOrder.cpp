/*
 * Lets containers that decipher at the same time take turns by means of three counters under one
 * mutex. The temporary file's holder and the number passed only rise; the first container to stop
 * only falls. Each change wakes every waiter, which then tests its own number against the counters
 * again.
 */
#include "install/ContainerOrder.h"

#include <algorithm>

ContainerOrder::Stage ContainerOrder::StageOf(std::size_t k) const
{
    const std::lock_guard lock(mutex_);
    if (k >= stopFrom_)
        return Stage::Stopped;
    if (passed_ >= k)
        return Stage::Target;
    return tempFileHolder_ >= k ? Stage::TempFile : Stage::Waiting;
}

template <typename Reached>
bool ContainerOrder::WaitUntil(std::size_t k, Reached reached)
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return k >= stopFrom_ || reached(); });
    return k < stopFrom_;
}

bool ContainerOrder::WaitForTempFile(std::size_t k)
{
    return WaitUntil(k, [&] { return tempFileHolder_ >= k; });
}

bool ContainerOrder::WaitForTarget(std::size_t k)
{
    return WaitUntil(k, [&] { return passed_ >= k; });
}

template <typename Changing>
void ContainerOrder::Change(Changing changing)
{
    {
        const std::lock_guard lock(mutex_);
        changing();
    }
    changed_.notify_all();
}

void ContainerOrder::TempFileGone(std::size_t k)
{
    Change([&] { tempFileHolder_ = std::max(tempFileHolder_, k + 1); });
}

void ContainerOrder::Passed(std::size_t k)
{
    Change([&] { passed_ = std::max(passed_, k + 1); });
}

void ContainerOrder::Failed(std::size_t k)
{
    // Failed(2) sets stopFrom_ to 3 at most: container 3 and later ones stop, while 0 to 2 are not
    // stopped by it.
    Change([&] { stopFrom_ = std::min(stopFrom_, k + 1); });
}

void ContainerOrder::StopAll()
{
    Change([&] { stopFrom_ = 0; });
}
