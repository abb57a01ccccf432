#pragma once

#include "platform/sys/FileSystem.h"

#include <functional>
#include <string>

namespace sys::posix {

// A command interpreter for batch scripts over the file port, as far as the
// setup program's scripts need it: labels, goto, set, set "name=value" and
// set /a, if [not] exist, if with a number comparison, del, rmdir, cd,
// "C:\...\PING.EXE -n N" as a pause of N - 1 seconds, "start ...
// C:\...\cmd.exe /c "commands"" (carried out at once, its command line
// expanded once more), and commands joined with "&". Programs are known by a
// full path only. Any other line is passed over, as the real
// interpreter passes over a failing command. It reads the script in UTF-8,
// as the real one does where the console's code page is UTF-8 (65001), so a
// script names any folder by its own name. Like the real one it expands
// percent signs: %% is one percent sign, %name% a variable (empty when
// unset), %~f0 and %~dp0 the script's path and folder; a lone percent sign is
// dropped.

// Carries out the script in this process, relative paths taken from
// workingFolder (empty: from the process's current folder); pause waits the
// given seconds.
void RunScript(FileSystem& files, const std::string& scriptPath, const std::string& workingFolder,
               const std::function<void(int)>& pause);

}  // namespace sys::posix
