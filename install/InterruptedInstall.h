#pragma once

#include "platform/sys/Services.h"

#include <optional>
#include <string>
#include <vector>

// Where an install keeps its journal on disk, so that the next start of the
// setup program finds an install that a crash, a kill or a power cut
// interrupted: "orlinst.journal" in the user's temp folder, beside the work
// folder. A program with administrator rights keeps it in a new folder only
// administrators can change (see PrivateFolder.h), named in the machine's
// registry, which only they can change too.

// The file for a new install's journal; nothing when no place can be made.
std::optional<std::string> NewJournalFile(sys::Services& services);
// Deletes a journal once its install is whole or taken back, with the
// folder and the registry's name of it.
void RemoveJournalFile(sys::Services& services, const std::string& file);
// Takes back the install an interrupted journal notes (or finishes one that
// was whole), then removes the journal; a journal with something left that
// could not be done stays for the next try. What the user is told: nothing
// when there was no journal, or a whole install's was finished.
struct TakenBack {
    std::string message;
    bool whole = true;  // nothing is left for a next try
};
std::optional<TakenBack> TakeBackInterruptedInstall(sys::Services& services);
// What could not be taken back (or, for a whole install, deleted), for the
// user: the files and why, and that the next start tries again.
std::string UnfinishedTakeBack(const std::vector<std::string>& unfinished, bool committed);
