#pragma once

#include "platform/sys/FileSystem.h"

#include <string>

// "The file PATH cannot be written." and the like, with the reason the file
// system gave this thread for its last failure where it is one the user can
// act on: another program uses the file, access is denied, the disk is full.
// kind: "file", "temporary file"; verb: "written", "created", "replaced".
std::string FileCannotBe(sys::FileSystem& files, const std::string& kind, const std::string& path,
                         const std::string& verb);

// Describes a failure of the file system in fileProblem, when given; returns
// false, the result of the step that failed.
bool FileProblem(std::string* fileProblem, const std::string& text);
