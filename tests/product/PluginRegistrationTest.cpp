// The filter plug-ins register themselves through the registry functions of
// the program that loads them. This test program is that host: it exports
// OrlRegSetString and OrlRegDeleteTree over a small in-memory registry.
#include "platform/posix/HostRegistry.h"
#include "platform/sys/System.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <climits>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>

namespace {

// Maps key path and value name to the value; an empty name is the key's default value. These are
// globals because the exported C functions receive no context, and SetUp resets them for each
// test.
std::map<std::pair<std::string, std::string>, std::string> registry;
std::string deleted;
bool hostFails = false;

}  // namespace

// The plug-ins look this up by its plain name when loaded, so it needs C linkage and a place
// outside the unnamed namespace. Any result other than 0 means failure.
extern "C" int OrlRegSetString(const char* keyPath, const char* valueName, const char* value)
{
    if (hostFails)
        return 5;
    registry[{keyPath, valueName}] = value;
    return 0;
}

extern "C" int OrlRegDeleteTree(const char* keyPath)
{
    if (hostFails)
        return 5;
    // Only notes the path; the entries in registry stay.
    deleted = keyPath;
    return 0;
}

namespace {

struct Plugin {
    const char* path;
    const char* clsid;
    const char* friendlyName;
};

// The name generator at the end of the file goes by position, so a changed order or a new row
// needs a change there too.
const Plugin kPlugins[] = {
    {ORLFILTER2_PATH, "{6F726C69-7374-6F00-0000-000000000002}", "Orlisto Filter 2"},
    {WAVDEST_PATH, "{6F726C69-7374-6F00-0000-0000000000D5}", "Orlisto WAV Destination"},
};

void PrintTo(const Plugin& plugin, std::ostream* out) { *out << plugin.path; }

class PluginRegistration : public ::testing::TestWithParam<Plugin> {
protected:
    void SetUp() override
    {
        registry.clear();
        deleted.clear();
        hostFails = false;
        // RTLD_NOW resolves all functions at once, so a host function that isn't exported fails
        // here with a dlerror text instead of at the first call.
        module = dlopen(GetParam().path, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module, nullptr) << dlerror();
        registerServer = reinterpret_cast<sys::SelfRegistrationFunction>(dlsym(module, "DllRegisterServer"));
        unregisterServer = reinterpret_cast<sys::SelfRegistrationFunction>(dlsym(module, "DllUnregisterServer"));
        ASSERT_NE(registerServer, nullptr);
        ASSERT_NE(unregisterServer, nullptr);
    }
    void TearDown() override
    {
        // TearDown also runs after a failed SetUp, when module may still be null.
        if (module != nullptr)
            dlclose(module);
    }

    void* module = nullptr;
    sys::SelfRegistrationFunction registerServer = nullptr;
    sys::SelfRegistrationFunction unregisterServer = nullptr;
};

TEST_P(PluginRegistration, RegistersItsClassWithItsOwnPath)
{
    ASSERT_EQ(registerServer(), sys::kSelfRegOk);
    const std::string key = std::string("HKEY_CLASSES_ROOT\\CLSID\\") + GetParam().clsid;
    char ownPath[PATH_MAX];
    // The plug-in is expected to register its absolute path with links resolved, which the build's
    // path need not be.
    ASSERT_NE(realpath(GetParam().path, ownPath), nullptr);
    const std::map<std::pair<std::string, std::string>, std::string> expected{
        {{key, ""}, GetParam().friendlyName},
        {{key + "\\InprocServer32", ""}, ownPath},
        {{key + "\\InprocServer32", "ThreadingModel"}, "Both"},
    };
    // Compares the whole map, so an extra value fails as well as a missing one.
    EXPECT_EQ(registry, expected);

    ASSERT_EQ(unregisterServer(), sys::kSelfRegOk);
    EXPECT_EQ(deleted, key);
}

TEST_P(PluginRegistration, HostFailureGivesClassError)
{
    hostFails = true;
    EXPECT_EQ(registerServer(), sys::kSelfRegClassError);
    EXPECT_EQ(unregisterServer(), sys::kSelfRegClassError);
}

INSTANTIATE_TEST_SUITE_P(FilterPlugins, PluginRegistration, ::testing::ValuesIn(kPlugins), [](const auto& test) {
    return test.index == 0 ? "orlfilter2" : "wavdest";
});

}  // namespace
