/*
 * Chooses where an install's journal lies, finds one left behind at the next start and turns the
 * result of taking it back into text for the user. NewJournalFile and NamedJournal have to agree:
 * with administrator rights the one writes the journal's path under kJournalKey and the other
 * reads it back, while without them the path is kJournalName in the temp folder.
 * TakeBackInterruptedInstall reads the file, lets ReadJournalText sort its lines, hands the result
 * to InstallJournal::TakeBack and calls RemoveJournalFile once nothing is unfinished.
 */
#include "install/InterruptedInstall.h"

#include "install/InstallJournal.h"
#include "install/JournalText.h"
#include "install/PrivateFolder.h"
#include "platform/vcl/SysUtils.h"

#include <istream>
#include <iterator>

namespace {

constexpr char kJournalName[] = "orlinst.journal";
// The registry's name of a program with administrator rights' journal.
constexpr char kJournalKey[] = "Software\\Orlisto Setup Journal";

std::optional<std::string> NamedJournal(sys::Registry& registry)
{
    const auto value = registry.ReadValue(sys::RootKey::LocalMachine, kJournalKey, "");
    // A value of another type or without text counts as no journal, so the caller then has nothing
    // to take back.
    if (!value || value->type != sys::kRegSz || value->data.empty())
        return std::nullopt;
    return value->data;
}

// The folders no install goes into, beside or above: Windows', the system's
// and the one holding the journals.
std::vector<std::string> SystemFolders(sys::System& system)
{
    std::vector<std::string> folders = {system.TempPath()};
    // Either of these two may be unavailable and is then left out; the temp folder is in the list
    // regardless.
    for (const auto& folder : {system.WindowsDirectory(), system.SystemDirectory()})
        if (folder)
            folders.push_back(*folder);
    return folders;
}

// The journal's lines that were not obeyed, the first few of them.
std::string Skipped(const std::vector<std::string>& skipped)
{
    constexpr size_t kMostTold = 5;
    std::string text = "Setup ignored what it could not trust in the journal of the last install:";
    for (size_t i = 0; i < skipped.size() && i < kMostTold; ++i)
        text += "\n" + skipped[i];
    // With seven skipped lines, five are listed and the text ends in "and 2 more."
    if (skipped.size() > kMostTold)
        text += "\nand " + std::to_string(skipped.size() - kMostTold) + " more.";
    return text;
}

}  // namespace

std::optional<std::string> NewJournalFile(sys::Services& services)
{
    if (!services.system->RunsElevated())
        return services.system->TempPath() + kJournalName;
    const std::string folder = NewPrivateFolder(services);
    sys::Registry& registry = *services.registry;
    if (folder.empty() || !registry.OpenKey(sys::RootKey::LocalMachine, kJournalKey, true, sys::RegAccess::AllAccess) ||
        !registry.WriteString(sys::RootKey::LocalMachine, kJournalKey, "", folder + kJournalName)) {
        // An elevated start finds the journal only through the registry, so a folder that could
        // not be noted there is removed again and the caller gets no path.
        if (!folder.empty())
            services.files->RemoveDir(ExtractFileDir(folder));
        return std::nullopt;
    }
    return folder + kJournalName;
}

void RemoveJournalFile(sys::Services& services, const std::string& file)
{
    services.files->Delete(file);
    if (services.system->RunsElevated()) {
        // The folder can go only after the file inside it, and the registry's name goes last, once
        // what it points to has been dealt with.
        services.files->RemoveDir(ExtractFileDir(file));
        services.registry->DeleteKey(sys::RootKey::LocalMachine, kJournalKey);
    }
}

std::string UnfinishedTakeBack(const std::vector<std::string>& unfinished, bool committed)
{
    std::string text = committed ? "Setup could not delete every file the install had kept aside:"
                                 : "Setup could not take back everything the install had done:";
    for (const std::string& problem : unfinished)
        text += "\n" + problem;
    return text + "\nSetup tries again when it next starts.";
}

std::optional<TakenBack> TakeBackInterruptedInstall(sys::Services& services)
{
    // A program with administrator rights reads no journal that any program
    // of the user could have written.
    const auto file = services.system->RunsElevated() ? NamedJournal(*services.registry)
                                                      : std::optional(services.system->TempPath() + kJournalName);
    if (!file || !services.files->FileExists(*file))
        return std::nullopt;
    std::string text;
    if (auto in = services.files->OpenRead(*file)) {
        // One byte more than allowed is asked for, so that a file over the limit yields a text of
        // 1048577 bytes, which ReadJournalText refuses, instead of passing as one cut off at the
        // limit.
        text.resize(kMostJournalSize + 1);
        in->read(text.data(), static_cast<std::streamsize>(text.size()));
        text.resize(static_cast<size_t>(in->gcount()));
    }
    const JournalText journal = ReadJournalText(text, SystemFolders(*services.system));
    const std::vector<std::string> unfinished = InstallJournal::TakeBack(services, *file, journal);
    // Only unfinished work keeps the journal for another try; skipped lines do not.
    if (unfinished.empty())
        RemoveJournalFile(services, *file);

    TakenBack told{.message = "", .whole = unfinished.empty()};
    if (!unfinished.empty())
        told.message = (journal.committed ? "" : "The last install of Orlisto was stopped before it had finished. ") +
                       UnfinishedTakeBack(unfinished, journal.committed);
    else if (!journal.committed)
        told.message =
            "The last install of Orlisto was stopped before it had finished. Setup has now taken back "
            "everything that install had done.";
    // Skipped lines are told even when the rest went well, after a blank line if there is already
    // a message.
    if (!journal.skipped.empty())
        told.message += (told.message.empty() ? "" : "\n\n") + Skipped(journal.skipped);
    return told;
}
