#pragma once

#include "platform/sys/Diagnostics.h"
#include "platform/sys/FileSystem.h"
#include "platform/sys/Registry.h"
#include "platform/sys/Shell.h"
#include "platform/sys/System.h"

namespace sys {

// Every outside service the program uses, in one place. The entry fills it
// with the real implementations; tests fill it with real services over a
// temporary root, or wrap one of them to inject a fault. Every service must
// be callable from any thread: the install unpacks containers on threads of
// their own, which use the file system and the system's folders.
struct Services {
    FileSystem* files = nullptr;
    System* system = nullptr;
    Libraries* libraries = nullptr;
    Registry* registry = nullptr;
    Shell* shell = nullptr;
    Diagnostics* diagnostics = nullptr;
};

}  // namespace sys
