#pragma once

#include "platform/sys/Services.h"

#include <string>

// A new folder of the Windows temp folder, of a name no one can guess
// ("orlinst-" and a random number), that only administrators and the system
// can change; its path ends in a backslash. Empty when none can be made. A
// program with administrator rights keeps there what it must not take from a
// place any program of the user could write: such a program could put words
// in its mouth that it would then carry out with those rights.
std::string NewPrivateFolder(sys::Services& services);

// A new folder for the program's own passing files (the extracted archive
// members, the self-removal script), made now and never one found there: a
// private one (above) when the program runs with administrator rights, else
// one of the same kind of name in the user's temp folder, which only the
// user's own programs can change. Its path ends in a backslash; empty when
// none can be made.
std::string NewWorkFolder(sys::Services& services);
// The folder NewWorkFolder makes its folders in, ending in a backslash.
std::string WorkFoldersParent(sys::Services& services);

// Deletes what an install puts into its work folder (the extracted
// containers and the archive component's temporary file), then the folder
// itself; nothing else that may stand there.
void RemoveWorkFolder(sys::FileSystem& files, const std::string& folder);
