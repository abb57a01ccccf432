#pragma once

#include "install/InstallJournal.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The install's journal as it stands on disk: one line a change, each ending
// in the CRC-32 of what stands before it, so that a line a crash cut short
// is told from a whole one. Fields are separated by tabs; a tab, a line
// break or a percent sign inside a field is written as %XX.

// A change's line, with its line break.
std::string JournalLine(const JournalEntry& entry);
// The line that marks an install whole: only what was kept aside is left to
// delete.
std::string CommitLine();

// What a journal file holds: its changes, in order, up to the first line that
// is not whole, and whether the install was marked whole.
struct JournalText {
    std::vector<JournalEntry> entries;
    bool committed = false;
};
JournalText ReadJournalText(std::string_view text);
