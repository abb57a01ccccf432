#pragma once

#include "platform/sys/System.h"

namespace sys::win32 {

// The system's folders and the command line through the W functions, each
// read whole however long it is (buffers grow to fit).
class WinSystem : public System {
public:
    // arguments: the process's arguments, argument 0 the program's full path.
    explicit WinSystem(std::vector<std::string> arguments) : arguments_(std::move(arguments)) {}

    std::vector<std::string> Arguments() override { return arguments_; }
    std::string TempPath() override;
    std::optional<std::string> WindowsDirectory() override;
    std::optional<std::string> SystemDirectory() override;
    std::optional<std::string> SpecialFolder(int csidl) override;
    bool RunsElevated() override;
    bool SetCurrentFolder(const std::string& path) override;
    std::unique_ptr<SetupLock> LockSetup() override;  // a named mutex of the machine
    void CatchEndRequests(bool) override {}
    EndRequest TakeEndRequest() override { return EndRequest::None; }

private:
    std::vector<std::string> arguments_;
};

// Libraries by full path only; what they need in turn comes from the
// system folder (see StartHostPlatform).
class WinLibraries : public Libraries {
public:
    std::unique_ptr<Library> Load(const std::string& path) override;
};

// The program's arguments as the class library splits the command line;
// argument 0 is the program's full path.
std::vector<std::string> ProcessArguments();

}  // namespace sys::win32
