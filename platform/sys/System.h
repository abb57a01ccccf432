#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sys {

// Special folder numbers (CSIDL) the program asks the shell for.
constexpr int kCsidlPrograms = 2;

// Held while this process is the machine's one running setup program; let go
// when destroyed, and by the system when the process ends however it ends.
class SetupLock {
public:
    virtual ~SetupLock() = default;
};

// A request to end the program that comes from outside its window (on
// Linux, a signal): close as its close box does, or end because the session
// ends (logging off, shutting down).
enum class EndRequest { None, Close, EndSession };

// What the program asks of the system about itself and its surroundings.
// Paths are Windows paths in UTF-8.
class System {
public:
    virtual ~System() = default;

    // The command-line arguments; argument 0 is the program's full path.
    virtual std::vector<std::string> Arguments() = 0;
    virtual std::string TempPath() = 0;  // GetTempPathW: ends in a backslash
    virtual std::optional<std::string> WindowsDirectory() = 0;
    virtual std::optional<std::string> SystemDirectory() = 0;
    // The shell's path of a special folder, without a trailing backslash;
    // nothing when the shell cannot name it.
    virtual std::optional<std::string> SpecialFolder(int csidl) = 0;
    // Whether the program runs with administrator rights (an elevated token).
    virtual bool RunsElevated() = 0;
    // Makes a folder the process's current folder (SetCurrentDirectoryW).
    virtual bool SetCurrentFolder(const std::string& path) = 0;
    // While catching, a request to end the program from outside its window
    // waits for TakeEndRequest, rather than ending the program at once: for
    // work that must not stop half-way. Windows sends such requests to the
    // window itself, so there nothing waits.
    virtual void CatchEndRequests(bool catching) = 0;
    virtual EndRequest TakeEndRequest() = 0;
    // Takes the machine's one setup-program lock; nothing while another
    // process holds it. Where no lock can be made at all, the program runs
    // unguarded rather than not at all.
    virtual std::unique_ptr<SetupLock> LockSetup() = 0;
};

// A library loaded into the process (LoadLibraryW); freed when destroyed.
class Library {
public:
    virtual ~Library() = default;
    // GetProcAddress: the exported entry point, or null when it is not exported.
    virtual void* Entry(const char* name) = 0;
};

class Libraries {
public:
    virtual ~Libraries() = default;
    // Loads the library at a full path; null when it cannot be loaded.
    virtual std::unique_ptr<Library> Load(const std::string& path) = 0;
};

// A plug-in's self-registration entry points, "DllRegisterServer" and
// "DllUnregisterServer", and their results.
using SelfRegistrationFunction = std::int32_t (*)();
inline constexpr std::int32_t kSelfRegOk = 0;                                          // S_OK
inline constexpr std::int32_t kSelfRegClassError = static_cast<std::int32_t>(0x80040201u);  // SELFREG_E_CLASS

}  // namespace sys
