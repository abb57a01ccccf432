#pragma once

// The registry of the host program that loads the product's plug-ins. On
// Linux a plug-in's self-registration finds these two functions in the host
// at run time (dlsym with RTLD_DEFAULT), so the host must export them (link
// it with ENABLE_EXPORTS / -rdynamic). On Windows the plug-ins use the
// system registry instead.
//
// keyPath is a full key name such as
// "HKEY_CLASSES_ROOT\\CLSID\\{...}\\InprocServer32"; missing keys are created.
// valueName "" is the key's default value. Both return 0 on success;
// OrlRegDeleteTree also when the key does not exist.
extern "C" {
int OrlRegSetString(const char* keyPath, const char* valueName, const char* value);
int OrlRegDeleteTree(const char* keyPath);
}

using OrlRegSetStringFunction = int (*)(const char* keyPath, const char* valueName, const char* value);
using OrlRegDeleteTreeFunction = int (*)(const char* keyPath);
inline constexpr char kOrlRegSetStringName[] = "OrlRegSetString";
inline constexpr char kOrlRegDeleteTreeName[] = "OrlRegDeleteTree";
