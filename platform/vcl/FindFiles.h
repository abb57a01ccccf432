#pragma once

#include "platform/sys/FileSystem.h"

#include <cstdint>
#include <string>
#include <vector>

// The class library's file search with an attribute mask: normal files always
// match; hidden, system, volume and directory entries only when their bit is
// in the mask. Returns the matching entries (plain name, attributes, size).
std::vector<sys::FoundFile> FindFiles(sys::FileSystem& fs, const std::string& pattern, uint32_t mask);

// The mask that finds a folder's plain files: normal, read-only, hidden and
// archive files; neither subfolders nor system files.
inline constexpr uint32_t kPlainFiles = sys::kAttrReadOnly | sys::kAttrHidden | sys::kAttrArchive;
