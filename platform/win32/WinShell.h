#pragma once

#include "platform/sys/Shell.h"

#include <optional>
#include <string>

namespace sys::win32 {

// The shell and COM: CoInitialize's own outcomes, the shell's link object
// (IShellLinkW with IPersistFile), ShellExecuteW, the command interpreter of
// the system folder; paths for the command
// interpreter in its OEM code page, or by their short names.
class WinShell : public Shell {
public:
    ComInit CoInitialize() override;
    void CoUninitialize() override;
    std::unique_ptr<ShellLink> CreateShellLink() override;
    bool OpenWebPage(const std::string& address) override;
    bool StartScript(const std::string& script, const std::string& workingFolder) override;
    std::optional<std::string> PathForScript(const std::string& path) override;
};

// UTF-16 text in a code page (the command interpreter's, which may be UTF-8,
// 65001); nothing when a character has no byte there (no best-fit look-alike
// either, which could name another file).
std::optional<std::string> TextInCodePage(const std::wstring& wide, unsigned codePage);

}  // namespace sys::win32
