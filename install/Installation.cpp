// The install sequence: folder tree, payload containers, final names,
// registrations, copies, shortcuts and the installation record. A failed
// install takes back what it did and nothing else (InstallJournal).
#include "install/Installation.h"

#include "cipher/EncipheredTexts.h"
#include "cipher/ttmp.h"
#include "container/ContainerFormat.h"
#include "install/ContainerPipeline.h"
#include "install/Destination.h"
#include "install/FileProblem.h"
#include "install/InterruptedInstall.h"
#include "install/JournalBounds.h"
#include "install/ProductLayout.h"
#include "install/Registration.h"
#include "platform/util/AsciiCase.h"
#include "platform/vcl/IniFiles.h"
#include "platform/vcl/ZipBuilder.h"

namespace {

// The product's folder tree, the destination itself first.
std::vector<std::string> ProductFolders(const std::string& destination)
{
    std::vector<std::string> folders = {destination};
    for (const std::string_view folder : kProductFolders)
        folders.push_back(destination + "\\" + std::string(folder));
    return folders;
}

// Everything the product puts into the destination, the folder itself first.
std::vector<std::string> ProductPaths(const std::string& destination)
{
    std::vector<std::string> paths = ProductFolders(destination);
    for (const std::string_view name : kProductFiles)
        paths.push_back(destination + "\\" + std::string(name));
    for (const std::string_view name : kSetupFiles)
        paths.push_back(destination + "\\" + std::string(name));
    return paths;
}

// Set while an install runs in this program.
std::atomic<bool> anInstallRuns = false;

// The size of the files that are there, in KiB, rounded up.
uint32_t SizeInKiB(sys::FileSystem& files, const std::vector<std::string>& paths)
{
    uint64_t bytes = 0;
    for (const std::string& path : paths)
        for (const sys::FoundFile& file : files.List(path))
            bytes += file.size;
    return static_cast<uint32_t>((bytes + 1023) / 1024);
}

}  // namespace

Installation::Installation(sys::Services& services, TZipBuilder& zip, ttmp& deciphering, InstallEvents& events,
                           InstallTarget target)
    : services_(services),
      zip_(zip),
      deciphering_(deciphering),
      events_(events),
      target_(std::move(target)),
      journal_(services)
{
}

InstallOutcome Installation::Run()
{
    if (anInstallRuns.exchange(true)) {
        events_.ShowInformation("Setup is installing Orlisto already.");
        return InstallOutcome::Refused;
    }
    struct Ends {
        ~Ends() { anInstallRuns = false; }
    } ends;
    if (const auto refusal = Refusal()) {
        events_.ShowInformation(*refusal);
        return InstallOutcome::Refused;
    }
    // An earlier take-back that could not finish is tried again first: a new
    // journal would lose what it still has to do.
    if (const auto told = TakeBackInterruptedInstall(services_); told && !told->whole) {
        events_.ShowError(told->message);
        return InstallOutcome::Refused;
    }
    const std::optional<std::string> journalFile = NewJournalFile(services_);
    if (!journalFile || !journal_.KeepOnDisk(*journalFile, {target_.destination, target_.startMenuFolder})) {
        if (journalFile)
            RemoveJournalFile(services_, *journalFile);
        events_.ShowError("Setup cannot keep the journal that lets it take back an unfinished install.");
        return InstallOutcome::Refused;
    }
    const InstallOutcome outcome = RunSteps();
    // Kept when something could not be taken back or deleted: the next start tries again.
    if (journal_.Unfinished().empty())
        RemoveJournalFile(services_, *journalFile);
    return outcome;
}

void Installation::Stop()
{
    {
        const std::lock_guard lock(commitMutex_);
        stop_ = true;
    }
    commitReleased_.notify_all();
    const std::lock_guard lock(pipelineMutex_);
    if (pipeline_ != nullptr)
        pipeline_->Stop();
}

bool Installation::HoldCommit()
{
    const std::lock_guard lock(commitMutex_);
    if (committing_)
        return false;
    ++commitHolds_;
    return true;
}

void Installation::ReleaseCommit()
{
    {
        const std::lock_guard lock(commitMutex_);
        --commitHolds_;
    }
    commitReleased_.notify_all();
}

bool Installation::MayCommit()
{
    std::unique_lock lock(commitMutex_);
    commitReleased_.wait(lock, [this] { return commitHolds_ == 0 || Stopping(); });
    committing_ = !Stopping();
    return committing_;
}

// The install once it may start, its journal kept on disk.
InstallOutcome Installation::RunSteps()
{
    try {
        if (!MakeFolders()) {
            TakeBack();
            return InstallOutcome::Refused;
        }
        events_.Started();
        if (!ListArchive()) {
            TakeBack();
            return InstallOutcome::Failed;
        }
        if (Install() && MayCommit()) {
            journal_.Commit();
            if (!journal_.Unfinished().empty())
                events_.ShowError(UnfinishedTakeBack(journal_.Unfinished(), true));
            return InstallOutcome::Installed;
        }
    } catch (const std::exception& error) {
        if (!Stopping())
            events_.ShowError(error.what());
    }
    const bool whole = TakeBack();
    if (Stopping())
        return InstallOutcome::Stopped;
    if (whole)
        events_.ShowError(deciphering_.DecipherText(EncInstallFailureMessage));
    return InstallOutcome::Failed;
}

bool Installation::TakeBack()
{
    journal_.Undo();
    if (journal_.Unfinished().empty())
        return true;
    events_.ShowError(UnfinishedTakeBack(journal_.Unfinished(), false));
    return false;
}

// The install's steps once the archive is open; false, having said why, at
// the first that fails.
bool Installation::Install()
{
    if (!target_.startMenuFolder.empty())
        journal_.MakeFolder(target_.startMenuFolder);
    // One step for each container and each copy.
    events_.SetSteps(static_cast<int>(kContainerBaseNames.size() + kSetupFiles.size()));
    if (!UnpackContainers() || Stopping() || !GiveFinalNames() || Stopping())
        return false;
    RegisterComponents();
    if (Stopping() || !CopySetupFiles() || Stopping())
        return false;
    MakeShortcuts();
    if (Stopping())
        return false;
    WriteInstallRecord();
    RegisterUninstall();
    return !Stopping();
}

// What keeps the install from starting at all; nothing is written before.
std::optional<std::string> Installation::Refusal()
{
    if (auto problem = DestinationProblem(target_.destination))
        return problem;
    // A running Orlisto's program could not be replaced, and the install
    // would fail only after all its work.
    if (services_.files->InUse(target_.destination + "\\orlisto.exe"))
        return "Orlisto is running. Please close Orlisto, then click Install again.";
    // An uninstall that found files in use had Windows delete them at its
    // next start: that would delete the new install's files.
    if (!services_.files->CancelDeleteAtRestart(ProductPaths(target_.destination)))
        return "Windows is to delete files of an earlier Orlisto in " + target_.destination +
               " when it next starts. Please restart Windows, then install Orlisto again.";
    return std::nullopt;
}

bool Installation::MakeDirectory(const std::string& path)
{
    if (journal_.MakeFolder(path))
        return true;
    events_.ShowError("Can't create directory!");
    return false;
}

bool Installation::MakeFolders()
{
    // The work folder is none of the product's: the caller made it new, and
    // closing the window removes it.
    if (target_.workFolder.empty() || !services_.files->DirectoryExists(target_.workFolder)) {
        events_.ShowError("Can't create directory!");
        return false;
    }
    for (const std::string& folder : ProductFolders(target_.destination))
        if (!MakeDirectory(folder))
            return false;
    return true;
}

bool Installation::ListArchive()
{
    zip_.Password = deciphering_.DecipherText(EncArchivePassword);
    zip_.TempDir = target_.workFolder;
    zip_.ExtrBaseDir = target_.workFolder;
    zip_.ExtrOptions.insert(TExtrOption::ExtrOverWrite);
    zip_.List();
    if (zip_.Count() > 0)
        return true;
    events_.ShowError("INTERNAL ERROR E03");
    return false;
}

bool Installation::UnpackContainers()
{
    ContainerPipeline containers(zip_, deciphering_, services_, journal_, target_,
                                 {kContainerBaseNames.begin(), kContainerBaseNames.end()});
    // Known to Stop while it unpacks; stopped at once if Stop came first.
    struct Known {
        Installation& installation;
        Known(Installation& i, ContainerPipeline& pipeline) : installation(i)
        {
            const std::lock_guard lock(installation.pipelineMutex_);
            installation.pipeline_ = &pipeline;
            if (installation.Stopping())
                pipeline.Stop();
        }
        ~Known()
        {
            const std::lock_guard lock(installation.pipelineMutex_);
            installation.pipeline_ = nullptr;
        }
    } known(*this, containers);
    for (const std::string_view name : kContainerBaseNames)
        if (Stopping() || !UnpackContainer(containers, std::string(name), deciphering_, events_))
            return false;
    return true;
}

// The final names replace an earlier install's files, which are kept aside
// until the install is whole.
bool Installation::GiveFinalNames()
{
    for (const auto& [unpacked, final] : kFinalNames) {
        const std::string path = target_.destination + "\\" + std::string(final);
        if (!journal_.Move(target_.destination + "\\" + std::string(unpacked), path)) {
            TellFileProblem(path, "replaced");
            return false;
        }
    }
    return true;
}

void Installation::RegisterComponents()
{
    for (const std::string& plugin : PluginPaths(target_.destination))
        if (!journal_.RegisterPlugin(plugin))
            break;  // a missing first plug-in ends it: the second is not tried
    sys::Registry& registry = *services_.registry;
    fileTypeBefore_ = FileTypeBefore(registry);
    for (const auto& [key, value] : ProjectFileType(target_.destination))
        journal_.KeepKey(sys::RootKey::ClassesRoot, key);
    WriteProjectFileType(registry, target_.destination);
}

bool Installation::CopySetupFiles()
{
    for (const std::string_view name : kSetupFiles) {
        events_.Stepped();
        if (Stopping() || !CopyIntoDestination(std::string(name)))
            return false;
    }
    return true;
}

// Copies a file of the distribution into the destination, with the normal
// attributes whatever the source had (read-only on a CD): the uninstall and
// a later install must be able to delete and replace it.
bool Installation::CopyIntoDestination(const std::string& name)
{
    sys::FileSystem& files = *services_.files;
    const std::string source = target_.programFolder + name;
    const std::string copy = target_.destination + "\\" + name;
    // A setup program started from the destination itself has its files there already.
    if (util::EqualsIgnoringCase(source, copy))
        return true;
    if (!journal_.MakeWayFor(copy)) {
        TellFileProblem(copy, "replaced");
        return false;
    }
    if (zip_.CopyFile(source, copy) == 0) {
        files.SetAttributes(copy, sys::kAttrNormal);
        return true;
    }
    if (!files.FileExists(source))
        events_.ShowError("The file " + source + " cannot be found.");
    else
        TellFileProblem(copy, "written");
    return false;
}

// Shortcuts only in a start-menu folder the shell named: never anywhere else.
void Installation::MakeShortcuts()
{
    if (target_.startMenuFolder.empty()) {
        events_.ShowInformation(
            "Windows does not name a Start menu folder for programs, so Orlisto is installed "
            "without shortcuts.");
        return;
    }
    for (const Shortcut& shortcut : kShortcuts) {
        const std::string name(shortcut.name);
        if (journal_.MakeWayFor(target_.startMenuFolder + name + std::string(kShortcutSuffix)))
            MakeShortcut(*services_.shell, events_, target_, std::string(shortcut.target), name,
                         std::string(shortcut.arguments));
    }
}

// The installation record: where the product was installed, for the uninstall.
void Installation::WriteInstallRecord()
{
    const std::string record = target_.destination + "\\" + std::string(kRecordName);
    journal_.MakeWayFor(record);
    TIniFile(*services_.files, record).WriteString("Common", "Install", target_.destination + "\\");
}

void Installation::RegisterUninstall()
{
    journal_.KeepKey(sys::RootKey::LocalMachine, kUninstallKey);
    WriteUninstallEntry(*services_.registry, target_.destination, SizeInKiB(*services_.files, journal_.Files()),
                        fileTypeBefore_);
}

void Installation::TellFileProblem(const std::string& path, const char* what)
{
    events_.ShowError(FileCannotBe(*services_.files, "file", path, what));
}
