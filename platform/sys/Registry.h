#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sys {

enum class RootKey { ClassesRoot, CurrentUser, LocalMachine, Users };
enum class RegAccess { Read, AllAccess };

// Value types by their Windows numbers.
constexpr uint32_t kRegSz = 1;
constexpr uint32_t kRegExpandSz = 2;
constexpr uint32_t kRegBinary = 3;
constexpr uint32_t kRegDword = 4;
constexpr uint32_t kRegMultiSz = 7;

struct RegValue {
    uint32_t type = kRegSz;
    std::string data;  // REG_SZ: the text without terminator; REG_DWORD: 4 bytes, little endian; others: raw
    bool operator==(const RegValue&) const = default;
};

struct NamedRegValue {
    std::string name;
    RegValue value;
    bool operator==(const NamedRegValue&) const = default;
};

// The registry: keys named by backslash-separated paths below a root key,
// compared without regard to case. Value name "" is the key's default value.
class Registry {
public:
    virtual ~Registry() = default;
    // Opens a key with the given access: false when it is missing or the
    // access is refused; with create, a missing key is made with its parents.
    virtual bool OpenKey(RootKey root, const std::string& path, bool create, RegAccess access) = 0;
    virtual bool WriteString(RootKey root, const std::string& path, const std::string& name,
                             const std::string& value) = 0;
    virtual bool WriteDword(RootKey root, const std::string& path, const std::string& name, uint32_t value) = 0;
    virtual std::optional<RegValue> ReadValue(RootKey root, const std::string& path, const std::string& name) = 0;
    // Writes a value of any type into an existing key, as ReadValue gives it.
    virtual bool WriteValue(RootKey root, const std::string& path, const std::string& name, const RegValue& value) = 0;
    // Deletes one value of a key; false when it is not there.
    virtual bool DeleteValue(RootKey root, const std::string& path, const std::string& name) = 0;
    // Every value of a key, and the names of its subkeys; empty for a key
    // that is not there.
    virtual std::vector<NamedRegValue> Values(RootKey root, const std::string& path) = 0;
    virtual std::vector<std::string> SubkeyNames(RootKey root, const std::string& path) = 0;
    // Deletes a key with all its subkeys, deepest first.
    virtual bool DeleteKey(RootKey root, const std::string& path) = 0;
};

}  // namespace sys
