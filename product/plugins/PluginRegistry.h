#pragma once

#include <string>

// What a plug-in's self-registration needs of the registry it writes to:
// the host's on Linux, the system's on Windows. Each returns false on failure.
namespace PluginRegistry {

// Sets a string value under HKEY_CLASSES_ROOT; valueName "" is the default.
bool SetString(const std::string& classesKey, const char* valueName, const std::string& value);
// Deletes a key under HKEY_CLASSES_ROOT with everything below it.
bool DeleteTree(const std::string& classesKey);
// The full path of this plug-in's own file; empty when unknown.
std::string ModulePath();

}  // namespace PluginRegistry
