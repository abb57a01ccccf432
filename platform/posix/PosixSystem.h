#pragma once

#include "platform/posix/DriveMap.h"
#include "platform/sys/System.h"

namespace sys::posix {

class PosixSystem : public System {
public:
    // arguments: the process's arguments, argument 0 replaced by the
    // program's full path; tempFolder: the host folder GetTempPathW reports
    // (made when first asked for);
    // userName: the user whose profile in C:\users holds the Start menu.
    PosixSystem(const DriveMap& drives, std::vector<std::string> arguments, std::filesystem::path tempFolder,
                std::string userName);

    std::vector<std::string> Arguments() override { return arguments_; }
    std::string TempPath() override;
    std::optional<std::string> WindowsDirectory() override;
    std::optional<std::string> SystemDirectory() override;
    std::optional<std::string> SpecialFolder(int csidl) override;
    bool RunsElevated() override { return false; }  // the stand-in knows no elevation
    bool SetCurrentFolder(const std::string& path) override;
    // A lock on a file in the root: the root is the stand-in's machine, as a
    // prefix is Wine's, whose named objects are the prefix's own.
    std::unique_ptr<SetupLock> LockSetup() override;
    // Ctrl+C (SIGINT) closes, SIGTERM and SIGHUP (the session ending) end.
    void CatchEndRequests(bool catching) override;
    EndRequest TakeEndRequest() override;

    // The Windows folders this stand-in serves, relative to drive C.
    static constexpr const char* kWindowsFolder = "windows";
    static constexpr const char* kSystemFolder = "windows/system32";
    std::string ProgramsFolder() const;  // relative to drive C
    // The name of the user running the program, as the host knows it.
    static std::string LoginName();

private:
    const DriveMap& drives_;
    std::vector<std::string> arguments_;
    std::filesystem::path tempFolder_;
    std::string userName_;
};

class PosixLibraries : public Libraries {
public:
    explicit PosixLibraries(const DriveMap& drives) : drives_(drives) {}
    std::unique_ptr<Library> Load(const std::string& path) override;

private:
    const DriveMap& drives_;
};

}  // namespace sys::posix
