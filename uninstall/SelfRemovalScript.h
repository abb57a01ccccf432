#pragma once

#include <string>

// The script's name in its folder.
constexpr char kSelfRemovalScriptName[] = "_uninsep.bat";

// The text of the self-removal script (CR LF, no line break after the last
// line): it deletes "setup.exe" in the program folder, removes that folder,
// deletes itself and removes its own folder. Each path is written as the
// command interpreter must read it (its code page, see Shell::PathForScript):
// programFolder and scriptFolder end in a backslash; systemFolder is the
// system folder, from which alone the script starts programs, and in which
// it stands.
std::string SelfRemovalScript(const std::string& programFolder, const std::string& systemFolder,
                              const std::string& scriptFolder);
