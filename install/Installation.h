#pragma once

#include "install/InstallJournal.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>

class ContainerPipeline;
class TZipBuilder;
class ttmp;

// Where one install puts the product: computed once, when the install starts,
// and given to every step.
struct InstallTarget {
    std::string destination;      // a full path, without a trailing backslash
    std::string startMenuFolder;  // ends in a backslash; empty when the shell names no Programs folder
    std::string workFolder;       // made new for the install (NewWorkFolder); ends in a backslash
    std::string programFolder;    // the running setup program's, where the copies come from; ends in a backslash
};

// What the install tells the wizard.
class InstallEvents {
public:
    virtual void ShowInformation(const std::string& text) = 0;
    virtual void ShowError(const std::string& text) = 0;
    virtual void ShowPlain(const std::string& text) = 0;
    // The install has begun to write: the progress page, without Next.
    virtual void Started() = 0;
    // The gauge: its number of steps, at the first; one step more.
    virtual void SetSteps(int steps) = 0;
    virtual void Stepped() = 0;

protected:
    ~InstallEvents() = default;
};

enum class InstallOutcome {
    Refused,    // nothing was written: the wizard stays on the ready page for another try
    Failed,     // it said why and took back everything it did
    Stopped,    // stopped when asked, it took back everything it did
    Installed,  // the product stands whole
};

// One install of the product: the folder tree, the payload containers, the
// final names, the registrations, the copies of the setup program's files,
// the shortcuts, the installation record and the entry in the list of
// installed programs, each step noting in the journal what takes it back.
class Installation {
public:
    Installation(sys::Services& services, TZipBuilder& zip, ttmp& deciphering, InstallEvents& events,
                 InstallTarget target);

    // Runs the install; may run on a thread of its own. One install at a
    // time in the program: a Run while another runs (this one or another
    // Installation, which would share the archive component, the work folder
    // and the temporary file) is refused, having said so, and changes nothing.
    InstallOutcome Run();
    // Asks the install to stop at its next safe point and take back what it
    // did: between two steps, between two containers, or a container at its
    // next block. From any thread.
    void Stop();
    // Keeps the install from making itself whole (keeping its changes for
    // good) until the hold is released: it may finish its work meanwhile,
    // and then waits, so that a Stop before the release still takes back
    // everything. False, holding nothing, when the install has already made
    // itself whole or is doing so. From any thread.
    bool HoldCommit();
    void ReleaseCommit();

private:
    bool Stopping() const { return stop_; }
    // Waits while the commit is held; true when the install may make itself
    // whole, false when it was stopped meanwhile.
    bool MayCommit();
    std::optional<std::string> Refusal();
    InstallOutcome RunSteps();
    // Takes back what the install did; false, having said what is left, when
    // something could not be.
    bool TakeBack();
    bool MakeDirectory(const std::string& path);
    bool MakeFolders();
    bool ListArchive();
    bool Install();
    bool UnpackContainers();
    bool GiveFinalNames();
    void RegisterComponents();
    bool CopySetupFiles();
    bool CopyIntoDestination(const std::string& name);
    void MakeShortcuts();
    void WriteInstallRecord();
    void RegisterUninstall();
    // Tells why a file of the install cannot be written, or cannot be kept aside.
    void TellFileProblem(const std::string& path, const char* what);

    sys::Services& services_;
    TZipBuilder& zip_;
    ttmp& deciphering_;
    InstallEvents& events_;
    const InstallTarget target_;
    InstallJournal journal_;
    std::optional<sys::RegValue> fileTypeBefore_;  // the project file type's program before the install
    std::atomic<bool> stop_ = false;
    std::mutex commitMutex_;
    std::condition_variable commitReleased_;
    int commitHolds_ = 0;      // under commitMutex_
    bool committing_ = false;  // under commitMutex_
    std::mutex pipelineMutex_;
    ContainerPipeline* pipeline_ = nullptr;  // while the containers are unpacked
};

// Unpacks the install's next container, which the pipeline deciphers: one
// step of the gauge, then what the archive component and the unpacking say.
bool UnpackContainer(ContainerPipeline& containers, const std::string& baseName, ttmp& deciphering,
                     InstallEvents& events);

// Makes one Start-menu shortcut to a file of the destination, saying why
// when COM cannot make one.
void MakeShortcut(sys::Shell& shell, InstallEvents& events, const InstallTarget& target, const std::string& file,
                  const std::string& name, const std::string& arguments);
