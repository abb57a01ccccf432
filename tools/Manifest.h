#pragma once

#include "container/ContainerFormat.h"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// One payload container to build: archive member <baseName>.cry made from
// productFile, unpacked by the setup program to targetName in the folder
// that kind selects (3 = the "plugin" folder, 0 = the destination).
struct ManifestEntry {
    std::string baseName;
    std::filesystem::path productFile;
    int kind = 0;
    std::string targetName;
};

// A manifest that cannot be used; the message names file, line and problem.
class ManifestError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads a manifest: lines "base  product-file  kind  target name", '#'
// comments; the target name is the rest of the line. Relative product files
// are taken from productDir. Refuses a malformed line, a bad kind or name and
// a duplicate base name. Does not look at the product files.
std::vector<ManifestEntry> ReadManifest(const std::filesystem::path& manifest, const std::filesystem::path& productDir);

// Throws ManifestError unless the entries name exactly kContainerBaseNames.
void CheckInstallSet(const std::vector<ManifestEntry>& entries);
