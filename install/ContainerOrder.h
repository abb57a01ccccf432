#pragma once

#include <condition_variable>
#include <cstddef>
#include <limits>
#include <mutex>

// The order in which the containers of one install, numbered from 0 and
// deciphering at the same time, take turns: container k holds the one
// temporary file once container k - 1 has deleted it, and writes its product
// file once k - 1 has passed its digest check. A container that fails stops
// every later one; StopAll stops them all. Any thread may call any member.
class ContainerOrder {
public:
    enum class Stage {
        Waiting,   // an earlier container still holds the temporary file
        TempFile,  // may create the temporary file, not yet the product file
        Target,    // every earlier container has passed: may write the product file
        Stopped,   // must stop and leave nothing
    };
    Stage StageOf(std::size_t k) const;

    // Wait until container k has come to that stage; false when it is
    // stopped first.
    bool WaitForTempFile(std::size_t k);
    bool WaitForTarget(std::size_t k);

    // What container k tells: it has deleted the temporary file; its product
    // file passed its digest check; it failed.
    void TempFileGone(std::size_t k);
    void Passed(std::size_t k);
    void Failed(std::size_t k);
    void StopAll();

private:
    template <typename Reached>
    bool WaitUntil(std::size_t k, Reached reached);
    template <typename Changing>
    void Change(Changing changing);

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t tempFileHolder_ = 0;
    std::size_t passed_ = 0;  // containers 0 to passed_ - 1 have passed
    std::size_t stopFrom_ = std::numeric_limits<std::size_t>::max();
};
