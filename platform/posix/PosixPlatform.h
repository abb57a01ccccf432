#pragma once

#include "platform/posix/DriveMap.h"
#include "platform/posix/PosixDiagnostics.h"
#include "platform/posix/PosixFileSystem.h"
#include "platform/posix/PosixRegistry.h"
#include "platform/posix/PosixShell.h"
#include "platform/posix/PosixSystem.h"
#include "platform/sys/Services.h"

namespace sys::posix {

// The whole stand-in over one root folder, made ready for use: the drive C
// with its Windows, system and Programs folders exists afterwards. Scripts
// are carried out by the interpreter named (PosixShell), the running program
// unless another is named. The Start menu is the user's of that name in
// C:\users, the host's login name unless another is named. Windows names are
// UTF-8 here as on the host, and pass between them unchanged (DriveMap).
class PosixPlatform {
public:
    PosixPlatform(std::filesystem::path root, std::vector<std::string> arguments, std::filesystem::path tempFolder,
                  std::filesystem::path interpreter = "/proc/self/exe",
                  std::string userName = PosixSystem::LoginName());

    Services& services() { return services_; }
    const DriveMap& drives() const { return drives_; }

private:
    DriveMap drives_;
    PosixFileSystem files_;
    PosixSystem system_;
    PosixLibraries libraries_;
    PosixRegistry registry_;
    PosixShell shell_;
    PosixDiagnostics diagnostics_;
    Services services_{&files_, &system_, &libraries_, &registry_, &shell_, &diagnostics_};
};

// The program's full path as Windows would name it.
std::string ProgramPath(const DriveMap& drives);

}  // namespace sys::posix
