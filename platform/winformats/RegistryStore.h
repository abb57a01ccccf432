#pragma once

#include "platform/sys/FileSystem.h"
#include "platform/sys/Registry.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sys::winformats {

enum class RegRoot { ClassesRoot, CurrentUser, LocalMachine, Users };

// The stand-in registry: a tree of keys under the four roots. Key paths are
// backslash-separated names below a root ("" is the root itself); an empty
// name inside a path makes it invalid. Key and value names are compared
// without regard to ASCII case and keep the case they were created with; the
// value name "" is the key's default value. As on Windows, keys nest at most
// 512 levels deep.
class RegistryStore {
public:
    bool KeyExists(RegRoot root, std::string_view path) const;
    // Creates the key and its missing parents; true when it exists afterwards.
    bool CreateKey(RegRoot root, std::string_view path);
    // Writes a value of an existing key; false when the key is missing.
    bool SetValue(RegRoot root, std::string_view path, std::string_view name, RegValue value);
    std::optional<RegValue> GetValue(RegRoot root, std::string_view path,
                                     std::string_view name) const;
    bool DeleteValue(RegRoot root, std::string_view path, std::string_view name);
    // Removes the key with all its subkeys and values at once; false when it
    // is missing or is a root.
    bool DeleteKey(RegRoot root, std::string_view path);
    std::vector<std::string> SubKeyNames(RegRoot root, std::string_view path) const;
    std::vector<std::string> ValueNames(RegRoot root, std::string_view path) const;

    // The store as REGEDIT4 text (see RegistryText.h), and back; every key has
    // its own "[...]" line, so empty keys are kept too. LoadText replaces the contents
    // with every well-formed key and value of the text and returns false when
    // it met anything else (the header line missing, a damaged line; values
    // under a damaged key line are skipped).
    std::string ToText() const;
    bool LoadText(std::string_view text);

    // The text in a file, read and written through the file system port. A
    // missing file loads as an empty store (true); a file that can't be read
    // gives an empty store and false; a damaged one as LoadText. Saving
    // replaces the file atomically, so the old one stays whole when it fails.
    bool Load(FileSystem& files, const std::string& path);
    bool Save(FileSystem& files, const std::string& path) const;

private:
    struct NamedValue {
        std::string name;
        RegValue value;
    };
    struct Key {
        std::string name;
        std::vector<Key> subkeys;
        std::vector<NamedValue> values;
    };

    const Key* Find(RegRoot root, std::string_view path) const;
    Key* Find(RegRoot root, std::string_view path);

    std::array<Key, 4> roots_;
};

}  // namespace sys::winformats
