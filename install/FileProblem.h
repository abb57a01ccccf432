#pragma once

#include "platform/vcl/SysUtils.h"

#include <string>

// Describes a failure of the file system in fileProblem, when given; returns
// false, the result of the step that failed. FileCannotBe words it.
bool FileProblem(std::string* fileProblem, const std::string& text);
