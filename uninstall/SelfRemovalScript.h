#pragma once

#include <string>

// The script's name in the work folder.
constexpr char kSelfRemovalScriptName[] = "_uninsep.bat";

// The text of the self-removal script (CR LF, no line break after the last
// line): it deletes "setup.exe" in the program folder, removes that folder,
// deletes itself and removes the folder that holds it. programFolder ends in
// a backslash and is written as the command interpreter must read it (its
// code page, see Shell::PathForScript); scriptFolderName is the plain name of
// the script's folder, which lies in the interpreter's working folder.
std::string SelfRemovalScript(const std::string& programFolder, const std::string& scriptFolderName);
