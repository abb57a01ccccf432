#pragma once

#include "platform/posix/DriveMap.h"
#include "platform/sys/System.h"

namespace sys::posix {

class PosixSystem : public System {
public:
    // arguments: the process's arguments, argument 0 replaced by the
    // program's full path; tempFolder: the host folder GetTempPathA reports.
    PosixSystem(const DriveMap& drives, std::vector<std::string> arguments, std::filesystem::path tempFolder);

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

    // The Windows folders this stand-in serves, relative to drive C.
    static constexpr const char* kWindowsFolder = "windows";
    static constexpr const char* kSystemFolder = "windows/system32";
    static std::string ProgramsFolder();  // relative to drive C, for the current user

private:
    const DriveMap& drives_;
    std::vector<std::string> arguments_;
    std::filesystem::path tempFolder_;
};

class PosixLibraries : public Libraries {
public:
    explicit PosixLibraries(const DriveMap& drives) : drives_(drives) {}
    std::unique_ptr<Library> Load(const std::string& path) override;

private:
    const DriveMap& drives_;
};

}  // namespace sys::posix
