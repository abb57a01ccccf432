#pragma once

#include <optional>
#include <string>

// The most characters (UTF-16 units, as Windows counts them) a destination
// may have: every path the install writes below it, a file kept aside
// included, must fit the 259 characters of a Windows path.
inline constexpr std::size_t kMostDestinationLength = 219;

// The destination as the user typed it, with trailing backslashes dropped and
// doubled ones made single: the same folder, written as the install uses it.
std::string PlainDestination(const std::string& typed);

// Why the install cannot go into the destination, in a sentence for the user;
// nothing when it can. A destination must be a full path with a drive letter
// and at least one folder, of names Windows takes as they are written: none
// with a character Windows forbids, a device's name (CON, NUL, COM1...) or a
// dot or blank at its end, which Windows would drop and so name another
// folder; and it must not be too long.
std::optional<std::string> DestinationProblem(const std::string& destination);
