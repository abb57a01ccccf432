#pragma once

#include "tools/Manifest.h"
#include "tools/Secrets.h"

#include <functional>
#include <string>
#include <vector>

// The build's sample distribution and the means to make variants of it.

Secrets SampleSecrets();
// The manifest of the sample product, its files as the build gathered them.
std::vector<ManifestEntry> SampleManifest();
// A built file of the sample distribution folder (setup.exe, orlinst.ilb, UnzDll.dll).
std::string BuiltDistributionFile(const std::string& name);

// The plain layout of a container: kind, name, digest, content.
std::string PlainContainer(int kind, const std::string& name, const std::string& digest, const std::string& content);
// Enciphers a plain layout as a container file's bytes.
std::string EncipherContainer(const std::string& plain, const std::string& passphrase);
std::string Md5Hex(const std::string& bytes);  // upper case

// An install archive under the sample archive password, members stored;
// each member is a base name with its container bytes.
std::string ArchiveOf(const std::vector<std::pair<std::string, std::string>>& containers);
// The sample product's containers in install order, as made by the
// packaging tool; change lets a test alter one before it is archived.
std::vector<std::pair<std::string, std::string>> SampleContainers(
    const std::function<void(const std::string& baseName, std::string& bytes)>& change = {});

// The sample archive with its first product file at the top of the
// destination made size random bytes long, for an install that takes a while;
// name is that file's name in the destination.
struct LargeArchive {
    std::string bytes;
    std::string name;
    size_t size;
};
LargeArchive SampleArchiveWithALargeFile(size_t size);

// The keys under HKEY_CLASSES_ROOT and their default values that associate
// project files with the installed program, in the order the install writes them.
std::vector<std::pair<std::string, std::string>> ProjectFileAssociation(const std::string& program);
