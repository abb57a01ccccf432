#pragma once

#include "install/InstallJournal.h"
#include "install/JournalBounds.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The install's journal as it stands on disk: one line a change, each ending
// in the CRC-32 of what stands before it, so that a line a crash cut short
// is told from a whole one. Fields are separated by tabs; a tab, a line
// break or a percent sign inside a field is written as %XX.

// The first line: where the install may make changes.
std::string BoundsLine(const JournalBounds& bounds);
// A change's line, with its line break.
std::string JournalLine(const JournalEntry& entry);
// The line that marks an install whole: only what was kept aside is left to
// delete.
std::string CommitLine();

// The most bytes a journal may have: an install writes a few hundred lines.
inline constexpr std::size_t kMostJournalSize = 1 << 20;

// What a journal file holds: its bounds, the changes within them in order,
// and whether the install was marked whole. A last line a crash cut short is
// left out; a line that does not read, a change outside the bounds, and
// everything when the bounds are no install's or the text is too large, are
// skipped and told in a few words each.
struct JournalText {
    JournalBounds bounds;
    std::vector<JournalEntry> entries;
    bool committed = false;
    std::vector<std::string> skipped;
};
// systemFolders: folders no install's destination is, lies in or holds.
JournalText ReadJournalText(std::string_view text, const std::vector<std::string>& systemFolders);
