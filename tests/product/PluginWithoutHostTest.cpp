// A program that exports no registry functions: the plug-ins cannot register.

#include "platform/sys/System.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

// Loads each plug-in library directly, looks up its registering and unregistering entry points by
// name and calls them, expecting the same class error from both.
TEST(PluginWithoutHost, RegistrationFailsWithClassError)
{
    for (const char* path : {ORLFILTER2_PATH, WAVDEST_PATH}) {
        // RTLD_NOW resolves the symbols here, so a missing one fails the load, not a later call.
        void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module, nullptr) << dlerror();
        for (const char* entry : {"DllRegisterServer", "DllUnregisterServer"}) {
            const auto function = reinterpret_cast<sys::SelfRegistrationFunction>(dlsym(module, entry));
            ASSERT_NE(function, nullptr) << entry;
            EXPECT_EQ(function(), sys::kSelfRegClassError) << path << " " << entry;
        }
        dlclose(module);
    }
}

}  // namespace
