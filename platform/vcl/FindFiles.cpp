/*
 * Lists a pattern's entries and drops those with an attribute the mask does not allow.
 */
#include "platform/vcl/FindFiles.h"

std::vector<sys::FoundFile> FindFiles(sys::FileSystem& fs, const std::string& pattern, uint32_t mask)
{
    // Read-only and archive bits are not among these, so they never drop an entry. For kPlainFiles
    // the system, volume and directory bits remain.
    const uint32_t excluded = ~mask & (sys::kAttrHidden | sys::kAttrSystem | sys::kAttrVolume | sys::kAttrDirectory);
    std::vector<sys::FoundFile> found;
    for (sys::FoundFile& entry : fs.List(pattern))
        if ((entry.attributes & excluded) == 0)
            found.push_back(std::move(entry));
    return found;
}
