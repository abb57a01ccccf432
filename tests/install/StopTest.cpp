// An install stopped while it runs: by Exit (answered Yes or No), and by the
// end of the session. The install runs on a thread of its own; the test
// presses Exit from the window's loop, as a user would, while the install
// waits at the point the case names.
#include "install/FaultyDisk.h"
#include "install/InstallFixture.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <future>

namespace {

// Somewhere in the install, an action done on the window's loop before the
// install goes on.
class Interruption {
public:
    Interruption(Installer& run, std::function<void()> action) : run_(run), action_(std::move(action)) {}
    // Called by the install's threads at the point; once.
    void Now()
    {
        if (done_.exchange(true))
            return;
        std::promise<void> acted;
        run_.world.view.Post([&] {
            action_();
            acted.set_value();
        });
        acted.get_future().wait();
    }

private:
    Installer& run_;
    std::function<void()> action_;
    std::atomic<bool> done_ = false;
};

// A registry on which writing a key's value first interrupts the install.
class InterruptingRegistry : public ForwardingRegistry {
public:
    InterruptingRegistry(sys::Registry& real, std::string key, Interruption& interruption)
        : ForwardingRegistry(real), key_(std::move(key)), interruption_(interruption)
    {
    }
    bool WriteString(sys::RootKey root, const std::string& path, const std::string& name,
                     const std::string& value) override
    {
        if (path == key_)
            interruption_.Now();
        return ForwardingRegistry::WriteString(root, path, name, value);
    }

private:
    const std::string key_;
    Interruption& interruption_;
};

struct Stage {
    const char* what;
    const char* beforeWriting;  // the end of a path whose writing interrupts, or
    const char* atKey;          // the key whose value's writing does
};
const Stage kStages[] = {
    {"during the containers", "\\plugin\\editor.dll", nullptr},
    {"during the registrations", nullptr, "Orlisto.Project\\shell\\open\\command"},
    {"during the copies", "\\orlinst.ilb", nullptr},
    {"at the record", "\\orlisto.cfg", nullptr},
};

// Walks to the ready page and installs with these services in place of the
// world's own, which are put back afterwards.
void InstallThrough(Installer& run, sys::FileSystem& files, sys::Registry& registry)
{
    sys::Registry& real = *run.world.services().registry;
    run.world.services().files = &files;
    run.world.services().registry = &registry;
    run.WalkToReadyPage();
    run.form->Btn1->Click();
    run.world.services().files = &run.files;
    run.world.services().registry = &real;
}

// Runs the install of the sample over an earlier one, interrupted as the
// stage says by the action.
void InstallInterrupted(Installer& run, const Stage& stage, const std::function<void()>& action)
{
    Interruption interruption(run, action);
    FaultyDisk disk(run.files);
    if (stage.beforeWriting != nullptr)
        disk.beforeWrite = [&](const std::string& path) {
            if (path.ends_with(stage.beforeWriting))
                interruption.Now();
        };
    InterruptingRegistry registry(*run.world.services().registry, stage.atKey != nullptr ? stage.atKey : "",
                                  interruption);
    InstallThrough(run, disk, registry);
}

// What an earlier install left, to compare with.
std::pair<std::map<std::string, std::string>, std::string> EarlierInstall(Installer& run)
{
    run.InstallSample();
    EXPECT_EQ(run.form->PageNumber, 7);
    run.form->LMDMMButton2->Click();
    run.world.view.messages.clear();
    return {Tree(run.world, run.files, run.destination), RegistryDump(*run.world.services().registry)};
}

const std::string kStopQuestion =
    "Do you want to stop the install? Setup then takes back everything it has done so "
    "far, and the computer is as it was before.";

// Exit during the install asks; Yes stops it at its next safe point, takes
// back everything (the earlier install stays whole) and ends the program;
// No lets it go on to the end.
TEST(StoppedInstall, ExitAsksAndYesTakesEverythingBack)
{
    for (const Stage& stage : kStages) {
        for (const bool yes : {true, false}) {
            SCOPED_TRACE(std::string(stage.what) + (yes ? ", Yes" : ", No"));
            Installer run;
            const auto [tree, registry] = EarlierInstall(run);
            run.world.view.answers = {yes};
            InstallInterrupted(run, stage, [&run] { run.form->LMDMMButton2->Click(); });
            EXPECT_EQ(run.world.view.messages,
                      (std::vector<HeadlessView::Message>{{MessageKind::Question, "Orlisto - setup", kStopQuestion}}));
            if (yes) {
                EXPECT_TRUE(run.form->Closed());
                EXPECT_EQ(Tree(run.world, run.files, run.destination), tree);
                EXPECT_EQ(RegistryDump(*run.world.services().registry), registry);
            } else {
                EXPECT_FALSE(run.form->Closed());
                EXPECT_EQ(run.form->PageNumber, 7);
            }
        }
    }
}

// A registry that notes when the install writes its last value, the size
// in the list of installed programs: from then on its work is done.
class LastValueNoted : public ForwardingRegistry {
public:
    using ForwardingRegistry::ForwardingRegistry;
    bool WriteDword(sys::RootKey root, const std::string& path, const std::string& name, uint32_t value) override
    {
        const bool written = ForwardingRegistry::WriteDword(root, path, name, value);
        if (path == kUninstallEntry && name == "EstimatedSize")
            done = true;
        return written;
    }
    std::atomic<bool> done = false;
};

// Exit during the install, and the question answered only after the install
// has done all its work: the install waited short of making itself whole, so
// Yes still takes everything back, and No lets it finish.
TEST(StoppedInstall, AnAnswerAfterTheInstallsWorkIsDoneStillHolds)
{
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        // On a machine without Orlisto: an install over an earlier one would
        // leave the same files whether taken back or not.
        Installer run;
        sys::Registry& real = *run.world.services().registry;
        LastValueNoted noting(real);
        // Exit as a container is written; the install goes on once the
        // question is open, and the question is answered a while after the
        // last value, when the install, left to itself, would long have made
        // itself whole.
        std::promise<void> asked;
        const std::shared_future<void> questionOpen = asked.get_future().share();
        bool toldOpen = false;
        std::optional<std::chrono::steady_clock::time_point> seenDone;
        run.world.view.answers = {yes};
        run.world.view.answerLater = [&] {
            if (!seenDone && !noting.done) {
                if (!std::exchange(toldOpen, true))
                    asked.set_value();
                return true;
            }
            if (!seenDone)
                seenDone = std::chrono::steady_clock::now();
            return std::chrono::steady_clock::now() - *seenDone < std::chrono::milliseconds(300);
        };
        FaultyDisk disk(run.files);
        std::atomic<bool> exited = false;
        disk.beforeWrite = [&](const std::string& path) {
            if (!path.ends_with("\\plugin\\editor.dll") || exited.exchange(true))
                return;
            run.world.view.Post([&run] { run.form->LMDMMButton2->Click(); });
            questionOpen.wait();
        };
        run.world.PutSampleDistribution();
        InstallThrough(run, disk, noting);

        EXPECT_TRUE(noting.done);
        EXPECT_EQ(run.world.MessageTexts(), std::vector<std::string>{kStopQuestion});
        EXPECT_EQ(run.form->Closed(), yes);
        if (yes) {
            EXPECT_FALSE(run.files.Exists(run.destination));
            EXPECT_FALSE(run.files.Exists(run.form->StartMenuFolder));
            EXPECT_EQ(RegistryDump(*run.world.services().registry), "");
        } else {
            EXPECT_EQ(run.form->PageNumber, 7);
            EXPECT_TRUE(run.Exists("orlisto.cfg"));
        }
    }
}

// The close box asks as Exit does.
TEST(StoppedInstall, TheCloseBoxAsksAsExitDoes)
{
    Installer run;
    const auto [tree, registry] = EarlierInstall(run);
    run.world.view.answers = {true};
    InstallInterrupted(run, kStages[0], [&run] { run.form->Close(); });
    EXPECT_EQ(run.world.MessageTexts(), std::vector<std::string>{kStopQuestion});
    EXPECT_TRUE(run.form->Closed());
    EXPECT_EQ(Tree(run.world, run.files, run.destination), tree);
}

#ifndef _WIN32
// Logging off or shutting down (SIGTERM) mid-install stops it without a
// question and takes back what it did before the program ends.
TEST(StoppedInstall, TheSessionsEndStopsItAndTakesEverythingBack)
{
    for (const Stage& stage : kStages) {
        SCOPED_TRACE(stage.what);
        Installer run;
        const auto [tree, registry] = EarlierInstall(run);
        InstallInterrupted(run, stage, [] { std::raise(SIGTERM); });
        EXPECT_TRUE(run.world.view.messages.empty()) << run.world.MessageTexts()[0];
        EXPECT_TRUE(run.form->Closed());
        EXPECT_EQ(Tree(run.world, run.files, run.destination), tree);
        EXPECT_EQ(RegistryDump(*run.world.services().registry), registry);
    }
}
#endif

// Windows asks the window whether the session may end: while an install
// runs, the form holds it with a reason, stops the install and ends once it
// has taken everything back.
TEST(StoppedInstall, TheFormHoldsTheSessionsEndWhileItTakesTheInstallBack)
{
    Installer run;
    const auto [tree, registry] = EarlierInstall(run);
    std::optional<std::string> held;
    InstallInterrupted(run, kStages[1], [&] { held = run.form->HoldSessionEnd(); });
    EXPECT_EQ(held, "Orlisto setup is taking back an install that was not finished.");
    EXPECT_TRUE(run.form->Closed());
    EXPECT_EQ(Tree(run.world, run.files, run.destination), tree);
    EXPECT_EQ(RegistryDump(*run.world.services().registry), registry);
    EXPECT_FALSE(run.form->HoldSessionEnd());
}

}  // namespace
