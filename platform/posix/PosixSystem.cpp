#include "platform/posix/PosixSystem.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

namespace sys::posix {

namespace fs = std::filesystem;

namespace {

// The signals a program is asked to end by, and what each asks.
constexpr std::pair<int, EndRequest> kEndSignals[] = {
    {SIGINT, EndRequest::Close}, {SIGTERM, EndRequest::EndSession}, {SIGHUP, EndRequest::EndSession}};

// The last request caught; a signal handler may only store it.
std::atomic<int> caught{static_cast<int>(EndRequest::None)};

void Catch(int signal)
{
    for (const auto& [number, request] : kEndSignals)
        if (number == signal)
            caught = static_cast<int>(request);
}

}  // namespace

PosixSystem::PosixSystem(const DriveMap& drives, std::vector<std::string> arguments, fs::path tempFolder,
                         std::string userName)
    : drives_(drives),
      arguments_(std::move(arguments)),
      tempFolder_(std::move(tempFolder)),
      userName_(std::move(userName))
{
}

std::string PosixSystem::TempPath()
{
    // Made when first asked for, as a user's profile has it on Windows.
    std::error_code ec;
    fs::create_directories(tempFolder_, ec);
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

namespace {

// flock's lock belongs to the open file: the kernel lets go of it when the
// last descriptor closes, and so when the process ends, however it ends.
class FileLock : public SetupLock {
public:
    explicit FileLock(int fd) : fd_(fd) {}
    ~FileLock() override
    {
        if (fd_ >= 0)
            close(fd_);
    }

private:
    int fd_;
};

}  // namespace

std::unique_ptr<SetupLock> PosixSystem::LockSetup()
{
    // Close-on-exec: a program that setup starts does not keep the lock.
    const fs::path path = drives_.Root() / "setup.lock";
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return std::make_unique<FileLock>(-1);
    if (flock(fd, LOCK_EX | LOCK_NB) == 0)
        return std::make_unique<FileLock>(fd);
    const bool held = errno == EWOULDBLOCK;
    close(fd);
    return held ? nullptr : std::make_unique<FileLock>(-1);
}

std::string PosixSystem::ProgramsFolder() const
{
    return "users/" + userName_ + "/AppData/Roaming/Microsoft/Windows/Start Menu/Programs";
}

std::string PosixSystem::LoginName()
{
    passwd entry{};
    passwd* user = nullptr;
    char strings[4096];
    getpwuid_r(getuid(), &entry, strings, sizeof strings, &user);
    return user != nullptr ? user->pw_name : "user";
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

void PosixSystem::CatchEndRequests(bool catching)
{
    struct sigaction action {};
    action.sa_handler = catching ? Catch : SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const auto& [number, request] : kEndSignals)
        sigaction(number, &action, nullptr);
}

EndRequest PosixSystem::TakeEndRequest()
{
    return static_cast<EndRequest>(caught.exchange(static_cast<int>(EndRequest::None)));
}

}  // namespace sys::posix
