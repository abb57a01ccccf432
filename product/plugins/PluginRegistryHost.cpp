// Registry access of a plug-in on Linux: through the functions the host
// program exports (see platform/posix/HostRegistry.h).
#include "product/plugins/PluginRegistry.h"

#include "platform/posix/HostRegistry.h"

#include <dlfcn.h>

#include <climits>
#include <cstdlib>

namespace PluginRegistry {

namespace {

// Callers pass a key below the root, but the host functions take the root's name as part of the
// path.
const std::string kRoot = "HKEY_CLASSES_ROOT\\";

template <typename Function>
Function HostFunction(const char* name)
{
    // The lookup gives null when the process exports no such symbol, so both callers test the
    // pointer before they call through it.
    return reinterpret_cast<Function>(dlsym(RTLD_DEFAULT, name));
}

}  // namespace

bool SetString(const std::string& classesKey, const char* valueName, const std::string& value)
{
    const auto set = HostFunction<OrlRegSetStringFunction>(kOrlRegSetStringName);
    return set != nullptr && set((kRoot + classesKey).c_str(), valueName, value.c_str()) == 0;
}

bool DeleteTree(const std::string& classesKey)
{
    const auto remove = HostFunction<OrlRegDeleteTreeFunction>(kOrlRegDeleteTreeName);
    return remove != nullptr && remove((kRoot + classesKey).c_str()) == 0;
}

std::string ModulePath()
{
    // Asking for the address of this very function makes dladdr name the plug-in's file, not the
    // host's.
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&ModulePath), &info) == 0 || info.dli_fname == nullptr)
        return {};
    char resolved[PATH_MAX];
    // A path that realpath cannot resolve is returned as the loader gave it.
    return realpath(info.dli_fname, resolved) != nullptr ? resolved : info.dli_fname;
}

}  // namespace PluginRegistry
