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
    // Where Windows keeps the files to delete at its next start: pairs of a
    // path and an empty new name.
    files_.KeepRestartDeletes([this](const std::string& path) {
        const char* key = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";
        const char* name = "PendingFileRenameOperations";
        if (!registry_.OpenKey(RootKey::LocalMachine, key, true, RegAccess::AllAccess))
            return false;
        RegValue pending = registry_.ReadValue(RootKey::LocalMachine, key, name).value_or(RegValue{kRegMultiSz, ""});
        pending.data += "\\??\\" + path + '\0' + '\0';
        return registry_.WriteValue(RootKey::LocalMachine, key, name, pending);
    });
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
