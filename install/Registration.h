#pragma once

#include "platform/sys/Registry.h"

#include <functional>

// What puts the keys of the project file type back as they stand now: a key
// that is not there now is deleted with its subkeys, the default value of one
// that is, written back.
std::function<void()> ProjectFileAssociationRestorer(sys::Registry& registry);
