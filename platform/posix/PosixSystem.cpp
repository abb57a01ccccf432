#include "platform/posix/PosixSystem.h"

#include <cstdlib>
#include <dlfcn.h>
#include <pwd.h>
#include <unistd.h>

namespace sys::posix {

namespace fs = std::filesystem;

PosixSystem::PosixSystem(const DriveMap& drives, std::vector<std::string> arguments, fs::path tempFolder)
    : drives_(drives), arguments_(std::move(arguments)), tempFolder_(std::move(tempFolder))
{
}

std::string PosixSystem::TempPath()
{
    std::string path = drives_.ToWindows(tempFolder_);
    if (path.back() != '\\')
        path += '\\';
    return path;
}

bool PosixSystem::SetCurrentFolder(const std::string& path)
{
    const auto host = drives_.ToHost(path);
    return host && chdir(host->c_str()) == 0;
}

std::optional<std::string> PosixSystem::WindowsDirectory()
{
    return drives_.ToWindows(drives_.DriveC() / kWindowsFolder);
}

std::optional<std::string> PosixSystem::SystemDirectory()
{
    return drives_.ToWindows(drives_.DriveC() / kSystemFolder);
}

std::optional<std::string> PosixSystem::SpecialFolder(int csidl)
{
    if (csidl != kCsidlPrograms)
        return std::nullopt;
    const fs::path folder = drives_.DriveC() / ProgramsFolder();
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return std::nullopt;
    return drives_.ToWindows(folder);
}

std::string PosixSystem::ProgramsFolder()
{
    const passwd* user = getpwuid(getuid());
    const std::string name = user != nullptr ? user->pw_name : "user";
    return "users/" + name + "/AppData/Roaming/Microsoft/Windows/Start Menu/Programs";
}

namespace {

class PosixLibrary : public Library {
public:
    explicit PosixLibrary(void* handle) : handle_(handle) {}
    ~PosixLibrary() override { dlclose(handle_); }
    void* Entry(const char* name) override { return dlsym(handle_, name); }

private:
    void* handle_;
};

}  // namespace

std::unique_ptr<Library> PosixLibraries::Load(const std::string& path)
{
    const auto host = drives_.ToHost(path);
    if (!host)
        return nullptr;
    // A full path only: dlopen never searches when the name holds a slash.
    void* handle = dlopen(host->c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        return nullptr;
    return std::make_unique<PosixLibrary>(handle);
}

}  // namespace sys::posix
