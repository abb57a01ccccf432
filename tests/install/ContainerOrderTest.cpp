/*
 * Checks how containers that overlap in their work take turns, as ContainerOrder decides it from
 * the events it is told. One test replays a list of events and then asks for the stage of
 * containers 0 to 3. The other lets container 1 wait on a second thread while the test thread
 * tells the event that should end the wait. Both describe events as Told values and pass them
 * through Tell, so their cases stay plain tables.
 */
#include "install/ContainerOrder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <vector>

namespace {

using Stage = ContainerOrder::Stage;
using namespace std::chrono_literals;

// What the containers tell, in the order the test tells it.
struct Told {
    // StopAll concerns every container, so its cases leave k at 0 and Tell does not pass it on.
    enum Kind { TempFileGone, Passed, Failed, StopAll } kind;
    std::size_t k = 0;
};

void Tell(ContainerOrder& order, const Told& told)
{
    switch (told.kind) {
    case Told::TempFileGone:
        order.TempFileGone(told.k);
        break;
    case Told::Passed:
        order.Passed(told.k);
        break;
    case Told::Failed:
        order.Failed(told.k);
        break;
    case Told::StopAll:
        order.StopAll();
        break;
    }
}

TEST(ContainerOrder, EachStageFollowsWhatTheOnesBeforeTold)
{
    // The events are told in list order and the stages are read only after the last one. With the
    // file handed on by 0 and then a failure of 1, container 1 keeps the stage TempFile while 2
    // and 3 are stopped.
    const struct Case {
        const char* what;
        std::vector<Told> told;
        std::vector<Stage> stages;  // of containers 0 to 3
    } cases[] = {
        {"at the start the first may do all", {}, {Stage::Target, Stage::Waiting, Stage::Waiting, Stage::Waiting}},
        {"the temporary file handed on",
         {{Told::TempFileGone, 0}},
         {Stage::Target, Stage::TempFile, Stage::Waiting, Stage::Waiting}},
        {"the first passed",
         {{Told::TempFileGone, 0}, {Told::Passed, 0}},
         {Stage::Target, Stage::Target, Stage::Waiting, Stage::Waiting}},
        {"two passed, the third holds the file",
         {{Told::TempFileGone, 0}, {Told::Passed, 0}, {Told::TempFileGone, 1}, {Told::Passed, 1}},
         {Stage::Target, Stage::Target, Stage::Target, Stage::Waiting}},
        {"the first failed after handing on the file",
         {{Told::TempFileGone, 0}, {Told::Failed, 0}},
         {Stage::Target, Stage::Stopped, Stage::Stopped, Stage::Stopped}},
        {"a later one failing stops only those after it",
         {{Told::TempFileGone, 0}, {Told::Failed, 1}},
         {Stage::Target, Stage::TempFile, Stage::Stopped, Stage::Stopped}},
        {"an earlier failure counts, a later one does not lift it",
         {{Told::Failed, 2}, {Told::Failed, 0}, {Told::Failed, 3}},
         {Stage::Target, Stage::Stopped, Stage::Stopped, Stage::Stopped}},
        {"the install ended",
         {{Told::TempFileGone, 0}, {Told::StopAll}},
         {Stage::Stopped, Stage::Stopped, Stage::Stopped, Stage::Stopped}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ContainerOrder order;
        for (const Told& told : c.told)
            Tell(order, told);
        for (std::size_t k = 0; k < c.stages.size(); ++k)
            EXPECT_EQ(order.StageOf(k), c.stages[k]) << "container " << k;
    }
}

// A container waiting for its turn goes on when the one before tells what it
// waits for, and gives up when it is stopped instead.
TEST(ContainerOrder, AWaitEndsWithWhatItWaitsForOrWithTheStop)
{
    const struct Case {
        const char* what;
        // Runs on the second thread; its result is true when the container may go on and false
        // when it must give up.
        std::function<bool(ContainerOrder&)> wait;  // container 1's
        std::vector<Told> before;                   // told before it waits
        Told release;                               // told while it waits
        bool goesOn;
    } cases[] = {
        {"temporary file handed on", [](ContainerOrder& o) { return o.WaitForTempFile(1); }, {},
         {Told::TempFileGone, 0}, true},
        {"temporary file never comes", [](ContainerOrder& o) { return o.WaitForTempFile(1); }, {},
         {Told::Failed, 0}, false},
        {"the one before passed", [](ContainerOrder& o) { return o.WaitForTarget(1); }, {{Told::TempFileGone, 0}},
         {Told::Passed, 0}, true},
        {"the one before failed its check", [](ContainerOrder& o) { return o.WaitForTarget(1); },
         {{Told::TempFileGone, 0}}, {Told::Failed, 0}, false},
        {"the install ended", [](ContainerOrder& o) { return o.WaitForTarget(1); }, {}, {Told::StopAll}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ContainerOrder order;
        for (const Told& told : c.before)
            Tell(order, told);
        // The async policy is needed: a deferred call would not start before get(), and wait_for
        // would report it as deferred, not as a timeout. std::ref makes both threads share this
        // one order. The future is declared after the order and so destroyed before it, which
        // joins the thread while the order still exists.
        std::future<bool> waiting = std::async(std::launch::async, c.wait, std::ref(order));
        // A zero timeout only asks whether the wait has returned already. The thread may not even
        // have begun to wait when the release is told, so the wait must also honour an event that
        // came before it.
        EXPECT_EQ(waiting.wait_for(0s), std::future_status::timeout);
        Tell(order, c.release);
        // get() blocks until the wait returns, so a release that fails to wake it shows as a
        // hanging test, not as a failed comparison.
        EXPECT_EQ(waiting.get(), c.goesOn);
    }
}

}  // namespace
