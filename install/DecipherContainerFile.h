#pragma once

#include <string>

class UnpackingTurn;
namespace sys {
struct Services;
}

// Deciphers a payload container file under the passphrase into the temporary
// file, then deletes the container. Its key check, padding and MAC are
// checked; a container failing any of them leaves no temporary file. True
// when the temporary file holds the whole plain container. A failure of the
// file system (rather than of a check) is described in fileProblem, when
// given. A turn, when given, keeps it in step with others.
bool DecipherContainerFile(sys::Services& services, const std::string& passphrase, const std::string& containerPath,
                           const std::string& tempPath, std::string* fileProblem = nullptr,
                           UnpackingTurn* turn = nullptr);
