#pragma once

#include "platform/sys/Registry.h"

#include <filesystem>

namespace sys::posix {

// The stand-in registry: one human-readable .reg file in the root, read for
// every operation and written atomically after every change, so that it is
// shared with the plug-ins and survives the process.
class PosixRegistry : public Registry {
public:
    explicit PosixRegistry(std::filesystem::path file);
    ~PosixRegistry() override;

    bool OpenKey(RootKey root, const std::string& path, bool create, RegAccess access) override;
    bool WriteString(RootKey root, const std::string& path, const std::string& name,
                     const std::string& value) override;
    std::optional<RegValue> ReadValue(RootKey root, const std::string& path, const std::string& name) override;
    bool DeleteKey(RootKey root, const std::string& path) override;

    // A key given with its root's name ("HKEY_CLASSES_ROOT\CLSID\..."), as the
    // plug-ins name keys when they register themselves.
    bool WriteString(const std::string& fullKey, const std::string& name, const std::string& value);
    bool DeleteKey(const std::string& fullKey);

    // The registry that the plug-ins loaded into this process reach.
    static PosixRegistry* Current();

private:
    std::filesystem::path file_;
};

}  // namespace sys::posix
