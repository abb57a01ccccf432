#pragma once

#include "platform/sys/Services.h"

#include <filesystem>
#include <memory>
#include <string>

// Real system services for tests of the ports, chosen by the build as the
// program's entry chooses them: the POSIX stand-in over a fresh root, or the
// Win32 system itself. Path() names places in a fresh folder of this world's
// own, removed with everything in it at the end.
class PortWorld {
public:
    PortWorld();
    ~PortWorld();

    sys::Services& services();
    std::string Path(const std::string& relative) const;
    // Host means, beside the ports, to put and look at a file's bytes.
    void Write(const std::string& windowsPath, const std::string& bytes) const;
    std::string Read(const std::string& windowsPath) const;
    // The host's path of a Windows path, for starting a program there.
    std::filesystem::path Host(const std::string& windowsPath) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
