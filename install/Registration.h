#pragma once

#include "platform/sys/Registry.h"
#include "platform/sys/System.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class InstallJournal;

// The product's filter plug-ins in the destination, in the order they are
// registered and unregistered: a first that cannot be loaded ends either.
std::vector<std::string> PluginPaths(const std::string& destination);
// Calls a plug-in's "DllRegisterServer" or "DllUnregisterServer", if it has
// it; false when the library cannot be loaded.
bool CallSelfRegistration(sys::Libraries& libraries, const std::string& path, bool Register);

// The project file type: its keys under HKEY_CLASSES_ROOT, parents first,
// each with the default value the install writes for a destination.
std::vector<std::pair<std::string, std::string>> ProjectFileType(const std::string& destination);
// Writes them, raising the registry object's error for a value that cannot
// be written.
void WriteProjectFileType(sys::Registry& registry, const std::string& destination);
// What the project file type ".orl" names before an install: another
// program's type, to be put back when the product is uninstalled. Over an
// earlier install, what that install found.
std::optional<sys::RegValue> FileTypeBefore(sys::Registry& registry);
// Takes the project file type out: the product's own type goes, and ".orl"
// names again what it named before the install, when it still names the
// product's; another program's keys and values stay.
void RemoveProjectFileType(sys::Registry& registry);

// The product's entry in the list of installed programs ("Apps & features").
extern const char* const kUninstallKey;
// Writes it for a destination, with the installed files' size in KiB and
// what the project file type named before; raises as the registry object does.
void WriteUninstallEntry(sys::Registry& registry, const std::string& destination, uint32_t estimatedSizeKb,
                         const std::optional<sys::RegValue>& fileTypeBefore);
