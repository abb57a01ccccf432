#pragma once

#include "platform/posix/DriveMap.h"
#include "platform/sys/FileSystem.h"

#include <functional>
#include <string>

namespace sys::posix {

// The stand-in's command interpreter for batch scripts, as far as the setup
// program's scripts need it: labels, goto, set and set /a, if [not] exist,
// if with a number comparison, del, rmdir, "ping -n N" as a pause of N - 1
// seconds, and commands joined with "&". Any other line is passed over, as
// the real interpreter passes over a failing command.

// Carries out the script at a Windows path in a detached process.
bool StartScript(const DriveMap& drives, const std::string& scriptPath);

// Carries out the script in this process; pause waits the given seconds.
void RunScript(FileSystem& files, const std::string& scriptPath, const std::function<void(int)>& pause);

}  // namespace sys::posix
