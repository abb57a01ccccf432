#pragma once

#include <string>

// The program's pictures (PNG bytes), built into it from assets/; empty for
// a name it does not have.
std::string Artwork(const std::string& name);
