// A media filter plug-in of the product. It does no filtering; it registers
// itself as a COM server does: HKEY_CLASSES_ROOT\CLSID\{its class} with a
// friendly name, and InprocServer32 with its own path and "Both" threading.
// PLUGIN_CLSID and PLUGIN_NAME come from the build.
#include "platform/sys/System.h"
#include "product/plugins/PluginRegistry.h"

#ifdef _WIN32
#define PLUGIN_EXPORT extern "C" __declspec(dllexport)
#define PLUGIN_CALL __stdcall
#else
#define PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))
#define PLUGIN_CALL
#endif

namespace {
const std::string kClassKey = std::string("CLSID\\") + PLUGIN_CLSID;
}

PLUGIN_EXPORT std::int32_t PLUGIN_CALL DllRegisterServer()
{
    const std::string path = PluginRegistry::ModulePath();
    const std::string server = kClassKey + "\\InprocServer32";
    const bool done = !path.empty() && PluginRegistry::SetString(kClassKey, "", PLUGIN_NAME) &&
                      PluginRegistry::SetString(server, "", path) &&
                      PluginRegistry::SetString(server, "ThreadingModel", "Both");
    return done ? sys::kSelfRegOk : sys::kSelfRegClassError;
}

PLUGIN_EXPORT std::int32_t PLUGIN_CALL DllUnregisterServer()
{
    return PluginRegistry::DeleteTree(kClassKey) ? sys::kSelfRegOk : sys::kSelfRegClassError;
}
