#pragma once

#include "platform/sys/Services.h"

#include <string>

class UnpackingTurn;

// Unpacks a deciphered container held in the temporary file: reads its
// header, writes the content to the target the header names (the Windows
// folder, the system folder, the product folder's "plugin" folder or the
// product folder itself, by a plain file name only), deletes the temporary
// file and checks the MD5 of the target as it stands on disk, read back
// while the copy goes on and to its end once the file is closed. A failure of
// the file system is described in fileProblem, when given. A turn, when
// given, is waited for before the target is written and makes way for it,
// and is told of the temporary file's end. The temporary file goes however
// this ends.
bool UnpackPlainContainer(sys::Services& services, const std::string& tempPath, const std::string& productFolder,
                          std::string* fileProblem, UnpackingTurn* turn = nullptr);
