#include "platform/win32/WinRegistry.h"

#include <windows.h>

namespace sys::win32 {

namespace {

HKEY RootHandle(RootKey root)
{
    switch (root) {
    case RootKey::ClassesRoot:
        return HKEY_CLASSES_ROOT;
    case RootKey::CurrentUser:
        return HKEY_CURRENT_USER;
    case RootKey::LocalMachine:
        return HKEY_LOCAL_MACHINE;
    case RootKey::Users:
        return HKEY_USERS;
    }
    return HKEY_CURRENT_USER;
}

// An open key, closed when it goes.
class Key {
public:
    Key(RootKey root, const std::string& path, REGSAM access)
    {
        if (RegOpenKeyExA(RootHandle(root), path.c_str(), 0, access, &key_) != ERROR_SUCCESS)
            key_ = nullptr;
    }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    ~Key()
    {
        if (key_ != nullptr)
            RegCloseKey(key_);
    }
    HKEY get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

}  // namespace

bool WinRegistry::OpenKey(RootKey root, const std::string& path, bool create, RegAccess access)
{
    const REGSAM sam = access == RegAccess::AllAccess ? KEY_ALL_ACCESS : KEY_READ;
    HKEY key = nullptr;
    const LONG result = create ? RegCreateKeyExA(RootHandle(root), path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                                 sam, nullptr, &key, nullptr)
                               : RegOpenKeyExA(RootHandle(root), path.c_str(), 0, sam, &key);
    if (result != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

bool WinRegistry::WriteString(RootKey root, const std::string& path, const std::string& name,
                              const std::string& value)
{
    const Key key(root, path, KEY_SET_VALUE);
    return key.get() != nullptr &&
           RegSetValueExA(key.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>(value.size() + 1)) == ERROR_SUCCESS;
}

bool WinRegistry::WriteDword(RootKey root, const std::string& path, const std::string& name, uint32_t value)
{
    const Key key(root, path, KEY_SET_VALUE);
    const DWORD data = value;
    return key.get() != nullptr && RegSetValueExA(key.get(), name.c_str(), 0, REG_DWORD,
                                                  reinterpret_cast<const BYTE*>(&data), sizeof data) == ERROR_SUCCESS;
}

namespace {

// A value's data as the port holds it: texts without their terminator, a
// text list with one after each text; the rest as it is.
RegValue FromStored(DWORD type, std::string data)
{
    if (type == REG_SZ || type == REG_EXPAND_SZ)
        while (!data.empty() && data.back() == '\0')
            data.pop_back();
    if (type == REG_MULTI_SZ && data.size() >= 2 && data.back() == '\0' && data[data.size() - 2] == '\0')
        data.pop_back();  // the list's end
    return RegValue{type, data};
}

std::string ToStored(const RegValue& value)
{
    if (value.type == REG_SZ || value.type == REG_EXPAND_SZ || value.type == REG_MULTI_SZ)
        return value.data + '\0';
    return value.data;
}

std::optional<RegValue> Query(HKEY key, const char* name)
{
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        return std::nullopt;
    std::string data(size, '\0');
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) != ERROR_SUCCESS)
        return std::nullopt;
    data.resize(size);
    return FromStored(type, data);
}

}  // namespace

std::optional<RegValue> WinRegistry::ReadValue(RootKey root, const std::string& path, const std::string& name)
{
    const Key key(root, path, KEY_QUERY_VALUE);
    return key.get() != nullptr ? Query(key.get(), name.c_str()) : std::nullopt;
}

bool WinRegistry::WriteValue(RootKey root, const std::string& path, const std::string& name, const RegValue& value)
{
    const Key key(root, path, KEY_SET_VALUE);
    const std::string stored = ToStored(value);
    return key.get() != nullptr &&
           RegSetValueExA(key.get(), name.c_str(), 0, value.type, reinterpret_cast<const BYTE*>(stored.data()),
                          static_cast<DWORD>(stored.size())) == ERROR_SUCCESS;
}

bool WinRegistry::DeleteValue(RootKey root, const std::string& path, const std::string& name)
{
    const Key key(root, path, KEY_SET_VALUE);
    return key.get() != nullptr && RegDeleteValueA(key.get(), name.c_str()) == ERROR_SUCCESS;
}

std::vector<NamedRegValue> WinRegistry::Values(RootKey root, const std::string& path)
{
    std::vector<NamedRegValue> values;
    const Key key(root, path, KEY_QUERY_VALUE);
    if (key.get() == nullptr)
        return values;
    for (DWORD index = 0;; ++index) {
        char name[16384];
        DWORD length = sizeof name;
        if (RegEnumValueA(key.get(), index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        if (auto value = Query(key.get(), name))
            values.push_back({std::string(name, length), *value});
    }
    return values;
}

std::vector<std::string> WinRegistry::SubkeyNames(RootKey root, const std::string& path)
{
    std::vector<std::string> names;
    const Key key(root, path, KEY_ENUMERATE_SUB_KEYS);
    if (key.get() == nullptr)
        return names;
    for (DWORD index = 0;; ++index) {
        char name[256];
        DWORD length = sizeof name;
        if (RegEnumKeyExA(key.get(), index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.emplace_back(name, length);
    }
    return names;
}

bool WinRegistry::DeleteKey(RootKey root, const std::string& path)
{
    // An empty name would name the root key itself: never delete that.
    if (path.find_first_not_of('\\') == std::string::npos)
        return false;
    return RegDeleteTreeA(RootHandle(root), path.c_str()) == ERROR_SUCCESS;
}

}  // namespace sys::win32
