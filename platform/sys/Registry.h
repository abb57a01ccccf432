#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace sys {

enum class RootKey { ClassesRoot, CurrentUser, LocalMachine, Users };
enum class RegAccess { Read, AllAccess };

// Value types by their Windows numbers.
constexpr uint32_t kRegSz = 1;
constexpr uint32_t kRegBinary = 3;
constexpr uint32_t kRegDword = 4;

struct RegValue {
    uint32_t type = kRegSz;
    std::string data;  // REG_SZ: the text without terminator; REG_DWORD: 4 bytes, little endian; others: raw
    bool operator==(const RegValue&) const = default;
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
    // Deletes a key with all its subkeys, deepest first.
    virtual bool DeleteKey(RootKey root, const std::string& path) = 0;
};

}  // namespace sys
