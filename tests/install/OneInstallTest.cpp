// One install per press: presses while the install runs (a double click, a
// bouncing Enter, Enter and a click) start nothing and ask nothing, and the
// install engine itself runs one install at a time.
#include "cipher/ttmp.h"
#include "install/FaultyDisk.h"
#include "install/InstallFixture.h"
#include "install/Installation.h"
#include "install/PrivateFolder.h"

#include <future>
#include <thread>

namespace {

// Presses Install the ways a user can, on the window's loop, and waits until
// they were handled: the button clicked, and Enter as the window passes it on.
void PressInstallAgain(Installer& run)
{
    std::promise<void> pressed;
    run.world.view.Post([&] {
        run.form->Btn1->Click();
        if (TLMDMMButton* enter = run.form->EnterButton())
            enter->Click();
        run.form->Btn1->Click();
        pressed.set_value();
    });
    pressed.get_future().wait();
}

// A disk on which the install's threads press Install again: as the
// destination is made (before the progress page shows) and as a product file
// is written (after), and count how often the destination is made.
class PressingDisk : public FaultyDisk {
public:
    PressingDisk(Installer& run) : FaultyDisk(run.files), run_(run)
    {
        beforeWrite = [this](const std::string& path) {
            if (path.ends_with("\\plugin\\editor.dll"))
                PressInstallAgain(run_);
        };
    }
    bool MakeDir(const std::string& path) override
    {
        if (path == run_.destination && destinationsMade++ == 0)
            PressInstallAgain(run_);
        return FaultyDisk::MakeDir(path);
    }
    std::atomic<int> destinationsMade = 0;

private:
    Installer& run_;
};

// Everything an install leaves, as it stands: the files byte for byte, the
// shortcuts by what they say (the shell writes the times of their targets
// into them), and which of the install's registry values are there (the
// plug-ins' servers name the world's own host folder).
struct Installed {
    std::map<std::string, std::string> destination, startMenu;
    std::map<std::string, bool> registry;
};

void ExpectSame(const Installed& installed, const Installed& whole)
{
    EXPECT_EQ(installed.destination, whole.destination);
    EXPECT_EQ(installed.startMenu, whole.startMenu);
    EXPECT_EQ(installed.registry, whole.registry);
}

Installed InstalledOf(Installer& run)
{
    Installed installed{Tree(run.world, run.files, run.destination), {}, {}};
    for (const auto& [path, kind] : Tree(run.world, run.files, run.form->StartMenuFolder)) {
        const auto link = run.world.ReadLink(path);
        installed.startMenu[path] = link ? link->path + "|" + link->arguments + "|" + link->description : kind;
    }
    for (const auto& [key, value] : InstallKeys(*run.world.services().registry))
        installed.registry[key] = value.has_value();
    return installed;
}

Installed OnePlainInstall()
{
    Installer plain;
    plain.InstallSample();
    EXPECT_EQ(plain.form->PageNumber, 7);
    const Installed whole = InstalledOf(plain);
    for (const auto& [key, there] : whole.registry)
        EXPECT_TRUE(there) << key;
    return whole;
}

TEST(OneInstall, PressesWhileItRunsStartNothingAndAskNothing)
{
    const Installed whole = OnePlainInstall();
    Installer run;
    PressingDisk disk(run);
    run.world.services().files = &disk;
    run.InstallSample();
    run.world.services().files = &run.files;

    EXPECT_EQ(disk.destinationsMade, 1);
    EXPECT_TRUE(run.world.view.messages.empty()) << run.world.MessageTexts()[0];
    EXPECT_EQ(run.form->PageNumber, 7);
    EXPECT_FALSE(run.form->Btn1->Visible());
    EXPECT_FALSE(run.form->Closed());
    ExpectSame(InstalledOf(run), whole);
    // Once it has ended, Enter presses Exit, the only button left.
    EXPECT_EQ(run.form->EnterButton(), run.form->LMDMMButton2);
}

// What the install tells, recorded; the gauge and the page are not looked at.
class RecordedEvents final : public InstallEvents {
public:
    void ShowInformation(const std::string& text) override { Note(text); }
    void ShowError(const std::string& text) override { Note(text); }
    void ShowPlain(const std::string& text) override { Note(text); }
    void Started() override {}
    void SetSteps(int) override {}
    void Stepped() override {}

    std::vector<std::string> Told()
    {
        const std::lock_guard lock(mutex_);
        return told_;
    }

private:
    void Note(const std::string& text)
    {
        const std::lock_guard lock(mutex_);
        told_.push_back(text);
    }
    std::mutex mutex_;
    std::vector<std::string> told_;
};

// The engine refuses a second Run while an install runs, on the same
// Installation or on another that would share the archive component and the
// work folder, and the first goes on to a whole install.
TEST(OneInstall, TheEngineRefusesASecondRunWhileOneRuns)
{
    const Installed whole = OnePlainInstall();
    Installer run;
    run.world.PutSampleDistribution();
    run.WalkToReadyPage();
    run.form->WorkFolder = NewWorkFolder(run.world.services());
    const InstallTarget target{run.destination, run.form->StartMenuFolder, run.form->WorkFolder,
                               run.form->ProgramFolder};
    RecordedEvents events, secondEvents;
    Installation installation(run.world.services(), *run.form->Zip, *Deciphering, events, target);
    Installation second(run.world.services(), *run.form->Zip, *Deciphering, secondEvents, target);
    std::vector<InstallOutcome> refused;
    FaultyDisk disk(run.files);
    disk.beforeWrite = [&](const std::string& path) {
        if (!path.ends_with("\\plugin\\editor.dll"))
            return;
        refused.push_back(installation.Run());
        refused.push_back(second.Run());
    };
    run.world.services().files = &disk;
    const InstallOutcome outcome = std::async(std::launch::async, [&] { return installation.Run(); }).get();
    run.world.services().files = &run.files;

    EXPECT_EQ(outcome, InstallOutcome::Installed);
    EXPECT_EQ(refused, (std::vector<InstallOutcome>{InstallOutcome::Refused, InstallOutcome::Refused}));
    EXPECT_EQ(events.Told(), std::vector<std::string>{"Setup is installing Orlisto already."});
    EXPECT_EQ(secondEvents.Told(), std::vector<std::string>{"Setup is installing Orlisto already."});
    ExpectSame(InstalledOf(run), whole);

    // Once it has ended, another install may run.
    Installation later(run.world.services(), *run.form->Zip, *Deciphering, secondEvents, target);
    EXPECT_EQ(later.Run(), InstallOutcome::Installed);
}

}  // namespace
