#include "platform/posix/PosixPlatform.h"

namespace sys::posix {

namespace fs = std::filesystem;

PosixPlatform::PosixPlatform(fs::path root, std::vector<std::string> arguments, fs::path tempFolder,
                             fs::path interpreter, std::string userName)
    : drives_(std::move(root)),
      files_(drives_),
      system_(drives_, std::move(arguments), std::move(tempFolder), std::move(userName)),
      libraries_(drives_),
      registry_(files_, drives_.ToWindows(drives_.Root() / "system.reg")),
      shell_(drives_, files_, std::move(interpreter)),
      diagnostics_(files_)
{
    std::error_code ec;
    for (const fs::path& folder : {fs::path(PosixSystem::kSystemFolder), fs::path("windows/Temp"),
                                   fs::path(system_.ProgramsFolder()), fs::path("Program Files")})
        fs::create_directories(drives_.DriveC() / folder, ec);
}

std::string ProgramPath(const DriveMap& drives)
{
    std::error_code ec;
    return drives.ToWindows(fs::read_symlink("/proc/self/exe", ec));
}

}  // namespace sys::posix
