#pragma once

#include <string>

// The script's name in the work folder.
constexpr char kSelfRemovalScriptName[] = "_uninsep.bat";

// The text of the self-removal script (ANSI, CR LF, no line break after the
// last line) for the setup program's path, its folder, the script's own path
// and the work folder that holds the script.
std::string SelfRemovalScript(const std::string& setupPath, const std::string& folderPath,
                              const std::string& scriptPath, const std::string& workFolder);
