/*
 * Reads, writes, lists and deletes registry data, turning the program's UTF-8 names and texts into
 * the registry's UTF-16 and back. Most operations open a short-lived Key with just the access
 * right they need, do one job and let its destructor close the handle. Value data passes through
 * ToStored on the way in from WriteValue and through FromStored on the way out of Query, and the
 * two must stay mirror images or a value read and written back would change. A failure shows as
 * false, nothing or a shorter list, without the system's error code.
 */
#include "platform/win32/WinRegistry.h"

#include "platform/util/WideText.h"

#include <windows.h>

namespace sys::win32 {

using util::FromWide;
using util::ToWide;

namespace {

// The return after the switch answers a value outside the enumeration, which then means the
// current user's root.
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
    // Opens an existing key and never creates one. A path that is no UTF-8 and a refused open both
    // leave a null handle, so callers test get() before using it.
    Key(RootKey root, const std::string& path, REGSAM access)
    {
        const auto wide = ToWide(path);
        if (!wide || RegOpenKeyExW(RootHandle(root), wide->c_str(), 0, access, &key_) != ERROR_SUCCESS)
            key_ = nullptr;
    }
    // A copy would close the same handle a second time.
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

// Tests whether the key can be had with this access, creating it first if asked. With create set,
// an existing key is opened as it is and missing parent keys are made too; the key survives a
// restart. The write methods need the key to exist, so a new one has to come through here first.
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
    // The size is in bytes and counts the terminator: "abc" is stored as (3 + 1) * 2 = 8 bytes.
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

namespace {

// These types hold UTF-16 and need conversion; data of another type is passed on byte for byte.
bool IsText(DWORD type)
{
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

// A value's data as the port holds it: texts in UTF-8 without their
// terminator, a text list with one after each text; the rest as it is.
RegValue FromStored(DWORD type, const std::string& data)
{
    if (!IsText(type))
        return RegValue{type, data};
    // A text is UTF-16 in the registry, UTF-8 in the program.
    std::wstring text(data.size() / sizeof(wchar_t), L'\0');
    // Whole UTF-16 units are copied, so an odd last byte is dropped: 7 bytes give 3 units. A plain
    // text then loses all its trailing terminators, as it may have been stored with none or
    // several. A list "a\0b\0\0" loses one and becomes "a\0b\0", which keeps the end of its last
    // text.
    data.copy(reinterpret_cast<char*>(text.data()), text.size() * sizeof(wchar_t));
    if (type != REG_MULTI_SZ)
        while (!text.empty() && text.back() == L'\0')
            text.pop_back();
    else if (text.size() >= 2 && text.back() == L'\0' && text[text.size() - 2] == L'\0')
        text.pop_back();  // the list's end
    return RegValue{type, FromWide(text)};
}

// The bytes of a value's data as the registry holds it; nothing for a text
// that is no UTF-8.
std::optional<std::string> ToStored(const RegValue& value)
{
    if (!IsText(value.type))
        return value.data;
    const auto wide = ToWide(value.data);
    if (!wide)
        return std::nullopt;
    // Adds the one terminator that FromStored took off: "ab" becomes 6 bytes, and the list
    // "a\0b\0" gets back its closing empty text.
    return std::string(reinterpret_cast<const char*>(wide->c_str()), (wide->size() + 1) * sizeof(wchar_t));
}

// Asks twice, first for the size and then for the data. If the value grows between the calls the
// second one fails and the result is nothing; if it shrinks, the resize cuts the buffer to what
// was really written. An empty name reads the key's default value.
std::optional<RegValue> Query(HKEY key, const wchar_t* name)
{
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        return std::nullopt;
    std::string data(size, '\0');
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) != ERROR_SUCCESS)
        return std::nullopt;
    data.resize(size);
    return FromStored(type, data);
}

}  // namespace

// Nothing is returned alike for a missing key, a missing value, a refused access and a name that
// is no UTF-8.
std::optional<RegValue> WinRegistry::ReadValue(RootKey root, const std::string& path, const std::string& name)
{
    const Key key(root, path, KEY_QUERY_VALUE);
    const auto wideName = ToWide(name);
    return key.get() != nullptr && wideName ? Query(key.get(), wideName->c_str()) : std::nullopt;
}

// Keeps the value's own type, so what ReadValue returned can be written back unchanged in kind. A
// text that cannot be converted is refused before the registry is touched.
bool WinRegistry::WriteValue(RootKey root, const std::string& path, const std::string& name, const RegValue& value)
{
    const Key key(root, path, KEY_SET_VALUE);
    const auto wideName = ToWide(name);
    const auto stored = ToStored(value);
    return key.get() != nullptr && wideName && stored &&
           RegSetValueExW(key.get(), wideName->c_str(), 0, value.type, reinterpret_cast<const BYTE*>(stored->data()),
                          static_cast<DWORD>(stored->size())) == ERROR_SUCCESS;
}

// A value that is not there counts as a failure, so false does not mean that the value still
// exists.
bool WinRegistry::DeleteValue(RootKey root, const std::string& path, const std::string& name)
{
    const Key key(root, path, KEY_SET_VALUE);
    const auto wideName = ToWide(name);
    return key.get() != nullptr && wideName && RegDeleteValueW(key.get(), wideName->c_str()) == ERROR_SUCCESS;
}

// Lists the values of one key with their data, without those of its subkeys. A key that cannot be
// opened gives the same empty list as a key without values.
std::vector<NamedRegValue> WinRegistry::Values(RootKey root, const std::string& path)
{
    std::vector<NamedRegValue> values;
    const Key key(root, path, KEY_QUERY_VALUE);
    if (key.get() == nullptr)
        return values;
    std::vector<wchar_t> name(16384);  // the longest value name there is, and its terminator
    for (DWORD index = 0;; ++index) {
        // Set again on each pass, because the call replaces the buffer's size with the length of
        // the name it found.
        DWORD length = static_cast<DWORD>(name.size());
        // The end of the list and a real error both stop the loop, and what was gathered so far is
        // returned.
        if (RegEnumValueW(key.get(), index, name.data(), &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        // The system ends the name with a terminator, so the buffer can serve directly as the name
        // to query. A value deleted since it was listed, or one that may not be read, is left out.
        if (auto value = Query(key.get(), name.data()))
            values.push_back({FromWide(std::wstring_view(name.data(), length)), *value});
    }
    return values;
}

// Gives the names of the direct subkeys, not full paths; a caller that walks deeper has to join
// them to the path itself.
std::vector<std::string> WinRegistry::SubkeyNames(RootKey root, const std::string& path)
{
    std::vector<std::string> names;
    const Key key(root, path, KEY_ENUMERATE_SUB_KEYS);
    if (key.get() == nullptr)
        return names;
    wchar_t name[256];  // the longest key name there is, and its terminator
    for (DWORD index = 0;; ++index) {
        // Holds the buffer's size going in and the name's length coming out, so it starts afresh
        // for each subkey.
        DWORD length = 256;
        if (RegEnumKeyExW(key.get(), index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.push_back(FromWide(std::wstring_view(name, length)));
    }
    return names;
}

bool WinRegistry::DeleteKey(RootKey root, const std::string& path)
{
    // An empty name would name the root key itself: never delete that.
    const auto wide = ToWide(path);
    // A path of backslashes alone, such as "\\", is refused like an empty one, since it has no key
    // name in it either.
    if (!wide || path.find_first_not_of('\\') == std::string::npos)
        return false;
    // Takes the key with all its subkeys and values. A key that does not exist gives false.
    return RegDeleteTreeW(RootHandle(root), wide->c_str()) == ERROR_SUCCESS;
}

}  // namespace sys::win32
