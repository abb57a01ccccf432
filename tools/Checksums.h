#pragma once

#include <filesystem>
#include <string>
#include <vector>

// The distribution's checksum list: the file "SHA256SUMS" in the distribution
// folder, one line "<SHA-256 as 64 lower-case hex digits>  <file name>" for
// every other file of the folder, sorted by name, as sha256sum writes and
// checks it (sha256sum -c SHA256SUMS).
inline constexpr char kChecksumListName[] = "SHA256SUMS";

// The SHA-256 of a file as lower-case hex; throws std::runtime_error when it
// cannot be read.
std::string FileSha256Hex(const std::filesystem::path& file);

// The text of the folder's checksum list over the files it holds now but the
// list itself (a subfolder is no part of a distribution and is refused).
// Throws std::runtime_error.
std::string ChecksumListText(const std::filesystem::path& folder);

struct ChecksumCheck {
    std::vector<std::string> sound;      // files whose digest matches
    std::vector<std::string> problems;   // "<name>: <what is wrong>"
};

// Checks the folder against its list: every listed file is there with its
// digest, no file is there that the list lacks. A listed name that is not a
// plain file name of the folder is a problem and is not opened. Throws
// std::runtime_error when there is no list to read.
ChecksumCheck CheckChecksumList(const std::filesystem::path& folder);
