#pragma once

#include "platform/sys/Shell.h"

namespace sys::win32 {

// The shell and COM: CoInitialize's own outcomes, the shell's link object
// (IShellLinkA with IPersistFile), ShellExecuteA; paths for the command
// interpreter in its OEM code page.
class WinShell : public Shell {
public:
    ComInit CoInitialize() override;
    void CoUninitialize() override;
    std::unique_ptr<ShellLink> CreateShellLink() override;
    std::u16string AnsiToWide(const std::string& text) override;
    std::optional<std::string> WideToAnsi(const std::u16string& text, size_t maxBytes) override;
    bool Open(const std::string& file, int showCommand, const std::string& workingFolder) override;
    std::optional<std::string> PathForScript(const std::string& path) override;
};

}  // namespace sys::win32
