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
