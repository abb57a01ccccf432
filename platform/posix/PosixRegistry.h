#pragma once

#include "platform/sys/FileSystem.h"
#include "platform/sys/Registry.h"

#include <mutex>
#include <string>

namespace sys::posix {

// The stand-in registry: one human-readable .reg file in the root, read for
// every operation and written atomically after every change, so that it is
// shared with the plug-ins and survives the process. One operation at a time
// reads and writes the file, whichever thread calls.
class PosixRegistry : public Registry {
public:
    // The file is a Windows path, read and written through the file port.
    PosixRegistry(FileSystem& files, std::string file);
    ~PosixRegistry() override;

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

    // A key given with its root's name ("HKEY_CLASSES_ROOT\CLSID\..."), as the
    // plug-ins name keys when they register themselves.
    bool WriteString(const std::string& fullKey, const std::string& name, const std::string& value);
    bool DeleteKey(const std::string& fullKey);

    // The registry that the plug-ins loaded into this process reach.
    static PosixRegistry* Current();

private:
    FileSystem& files_;
    std::string file_;
    std::mutex mutex_;
};

}  // namespace sys::posix
