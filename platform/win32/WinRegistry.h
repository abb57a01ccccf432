#pragma once

#include "platform/sys/Registry.h"

namespace sys::win32 {

// The system registry through its Unicode (W) functions: names and texts are
// the program's UTF-8, stored as UTF-16. Every operation opens the key it
// needs and closes it again, so no handle outlives the call.
class WinRegistry : public Registry {
public:
    bool OpenKey(RootKey root, const std::string& path, bool create, RegAccess access) override;
    bool WriteString(RootKey root, const std::string& path, const std::string& name,
                     const std::string& value) override;
    bool WriteDword(RootKey root, const std::string& path, const std::string& name, uint32_t value) override;
    std::optional<RegValue> ReadValue(RootKey root, const std::string& path, const std::string& name) override;
    bool WriteValue(RootKey root, const std::string& path, const std::string& name, const RegValue& value) override;
    bool DeleteValue(RootKey root, const std::string& path, const std::string& name) override;
    std::vector<NamedRegValue> Values(RootKey root, const std::string& path) override;
    std::vector<std::string> SubkeyNames(RootKey root, const std::string& path) override;
    bool DeleteKey(RootKey root, const std::string& path) override;
};

}  // namespace sys::win32
