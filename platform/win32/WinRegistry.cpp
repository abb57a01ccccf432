#include "platform/win32/WinRegistry.h"

#include "platform/util/WideText.h"

#include <windows.h>

namespace sys::win32 {

using util::FromWide;
using util::ToWide;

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
        const auto wide = ToWide(path);
        if (!wide || RegOpenKeyExW(RootHandle(root), wide->c_str(), 0, access, &key_) != ERROR_SUCCESS)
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
    const auto wide = ToWide(path);
    if (!wide)
        return false;
    HKEY key = nullptr;
    const LONG result = create ? RegCreateKeyExW(RootHandle(root), wide->c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                                 sam, nullptr, &key, nullptr)
                               : RegOpenKeyExW(RootHandle(root), wide->c_str(), 0, sam, &key);
    if (result != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

bool WinRegistry::WriteString(RootKey root, const std::string& path, const std::string& name,
                              const std::string& value)
{
    const Key key(root, path, KEY_SET_VALUE);
    const auto wideName = ToWide(name), wideValue = ToWide(value);
    return key.get() != nullptr && wideName && wideValue &&
           RegSetValueExW(key.get(), wideName->c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(wideValue->c_str()),
                          static_cast<DWORD>((wideValue->size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

bool WinRegistry::WriteDword(RootKey root, const std::string& path, const std::string& name, uint32_t value)
{
    const Key key(root, path, KEY_SET_VALUE);
    const auto wideName = ToWide(name);
    const DWORD data = value;
    return key.get() != nullptr && wideName &&
           RegSetValueExW(key.get(), wideName->c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data),
                          sizeof data) == ERROR_SUCCESS;
}

std::optional<RegValue> WinRegistry::ReadValue(RootKey root, const std::string& path, const std::string& name)
{
    const Key key(root, path, KEY_QUERY_VALUE);
    const auto wideName = ToWide(name);
    DWORD type = 0;
    DWORD size = 0;
    if (key.get() == nullptr || !wideName ||
        RegQueryValueExW(key.get(), wideName->c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        return std::nullopt;
    std::string data(size, '\0');
    if (RegQueryValueExW(key.get(), wideName->c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    data.resize(size);
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        return RegValue{type, data};
    // A text is UTF-16 in the registry, UTF-8 in the program.
    std::wstring text(data.size() / sizeof(wchar_t), L'\0');
    data.copy(reinterpret_cast<char*>(text.data()), text.size() * sizeof(wchar_t));
    while (!text.empty() && text.back() == L'\0')
        text.pop_back();
    return RegValue{type, FromWide(text)};
}

bool WinRegistry::DeleteKey(RootKey root, const std::string& path)
{
    // An empty name would name the root key itself: never delete that.
    const auto wide = ToWide(path);
    if (!wide || path.find_first_not_of('\\') == std::string::npos)
        return false;
    return RegDeleteTreeW(RootHandle(root), wide->c_str()) == ERROR_SUCCESS;
}

}  // namespace sys::win32
