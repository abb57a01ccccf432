#pragma once

#include "platform/sys/Registry.h"
#include "platform/vcl/SysUtils.h"

#include <string>

class ERegistryException : public Exception {
public:
    using Exception::Exception;
};

// The class library's registry object: a root key and at most one open key.
// Key names beginning with a backslash start at the root; others are relative
// to the open key (to the root when none is open).
class TRegistry {
public:
    explicit TRegistry(sys::Registry& registry, sys::RegAccess access = sys::RegAccess::AllAccess)
        : registry_(registry), access_(access)
    {
    }
    ~TRegistry() { CloseKey(); }

    sys::RootKey RootKey = sys::RootKey::CurrentUser;

    bool OpenKey(const std::string& key, bool canCreate);
    void CloseKey() { open_ = false; }
    // Raises ERegistryException "Failed to set data for '<name>'" when the
    // value cannot be written, also when no key is open.
    void WriteString(const std::string& name, const std::string& value);
    // A number as a DWORD value; raises as WriteString does.
    void WriteInteger(const std::string& name, uint32_t value);
    // The text of a string value; "" when there is none (or it is no text).
    std::string ReadString(const std::string& name);
    bool DeleteKey(const std::string& key);

private:
    std::string Resolve(const std::string& key) const;

    sys::Registry& registry_;
    sys::RegAccess access_;
    bool open_ = false;
    std::string current_;  // the open key's path below the root
};
