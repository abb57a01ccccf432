#pragma once

#include "install/InstallJournal.h"

#include <optional>
#include <string>
#include <vector>

// Where an install may make changes, as its journal states first: a journal
// on disk is outside input, and only what lies within these bounds is taken
// back from it.
struct JournalBounds {
    std::string destination;      // a full path, without a trailing backslash
    std::string startMenuFolder;  // ends in a backslash; empty when the install makes no shortcuts
    bool operator==(const JournalBounds&) const = default;
};

// Why the bounds are no install's, in a few words; nothing when they are one.
// The destination must be a plausible one, neither one of the system's
// folders nor inside or above one; the Start-menu folder the product's own.
std::optional<std::string> BoundsProblem(const JournalBounds& bounds, const std::vector<std::string>& systemFolders);
// Whether a change lies within the bounds: files and folders of the
// destination's tree and the Start-menu folder, the files kept aside for
// them, the product's plug-ins and its own registry keys.
bool WithinBounds(const JournalBounds& bounds, const JournalEntry& entry);
