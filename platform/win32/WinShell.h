#pragma once

#include "platform/sys/Shell.h"

namespace sys::win32 {

// The shell and COM: CoInitialize's own outcomes, the shell's link object
// (IShellLinkW with IPersistFile), ShellExecuteW; paths for the command
// interpreter in its OEM code page, or by their short names.
class WinShell : public Shell {
public:
    ComInit CoInitialize() override;
    void CoUninitialize() override;
    std::unique_ptr<ShellLink> CreateShellLink() override;
    bool Open(const std::string& file, int showCommand, const std::string& workingFolder) override;
    std::optional<std::string> PathForScript(const std::string& path) override;
};

}  // namespace sys::win32
