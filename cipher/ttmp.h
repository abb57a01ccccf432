#pragma once

#include <string>

class ContainerTurn;
namespace sys {
struct Services;
}

// The deciphering class: no data of its own, one program-wide instance.
class ttmp {
public:
    // Turns an enciphered text (hex digits; anything else is skipped) into its
    // plain text. The result lives in one buffer per thread that the
    // thread's next call overwrites, so callers copy it at once. Never throws.
    char* DecipherText(const char* text);

    // Deciphers a payload container file into the temporary file, writes the
    // product file to the target the container names and checks its MD5.
    // True when the product file stands at its target with the right digest.
    // A failure of the file system (rather than of a check) is described in
    // fileProblem, when given. The files and the system folders are those of
    // the services given. A turn, when given, keeps it in step with the
    // unpacking of the container before it (install/ContainerJob.h).
    bool DecipherContainerFile(sys::Services& services, const std::string& containerPath,
                               const std::string& tempPath, std::string* fileProblem = nullptr,
                               ContainerTurn* turn = nullptr);
};

// The deciphering object, created by the main window's constructor and
// deleted by its FormDestroy handler.
extern ttmp* Deciphering;
