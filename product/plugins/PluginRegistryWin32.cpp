// Registry access of a plug-in on Windows: the system registry, as any COM
// server's self-registration writes it, through the W functions (texts are
// UTF-8 here), so that a plug-in in a folder of any name registers its path
// whole.
#include "product/plugins/PluginRegistry.h"

#include "platform/util/WideText.h"

#include <windows.h>

namespace PluginRegistry {

bool SetString(const std::string& classesKey, const char* valueName, const std::string& value)
{
    const auto wideKey = util::ToWide(classesKey), wideName = util::ToWide(valueName), wideValue = util::ToWide(value);
    HKEY key = nullptr;
    if (!wideKey || !wideName || !wideValue ||
        RegCreateKeyExW(HKEY_CLASSES_ROOT, wideKey->c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    const LONG result =
        RegSetValueExW(key, wideName->c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(wideValue->c_str()),
                       static_cast<DWORD>((wideValue->size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}

bool DeleteTree(const std::string& classesKey)
{
    const auto wideKey = util::ToWide(classesKey);
    const LONG result = wideKey ? RegDeleteTreeW(HKEY_CLASSES_ROOT, wideKey->c_str()) : ERROR_INVALID_NAME;
    return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND;
}

std::string ModulePath()
{
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&ModulePath), &module))
        return {};
    std::wstring path(MAX_PATH, L'\0');
    DWORD length = 0;
    while ((length = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()))) >= path.size())
        path.resize(path.size() * 2);
    return util::FromWide(std::wstring_view(path.data(), length));
}

}  // namespace PluginRegistry
