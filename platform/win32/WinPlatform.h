#pragma once

#include "platform/sys/Services.h"
#include "platform/win32/WinDiagnostics.h"
#include "platform/win32/WinFileSystem.h"
#include "platform/win32/WinRegistry.h"
#include "platform/win32/WinShell.h"
#include "platform/win32/WinSystem.h"

#include <string>
#include <utility>
#include <vector>

namespace sys::win32 {

// Every service over the real Win32 API. The program's texts are UTF-8; the
// ports call the Unicode (W) functions with them in UTF-16 (util/WideText.h)
// and never the ANSI ones, so no name depends on the system's code page.
class WinPlatform {
public:
    explicit WinPlatform(std::vector<std::string> arguments) : system_(std::move(arguments)) {}
    Services& services() { return services_; }

private:
    WinFileSystem files_;
    WinSystem system_;
    WinLibraries libraries_;
    WinRegistry registry_;
    WinShell shell_;
    WinDiagnostics diagnostics_;
    Services services_{&files_, &system_, &libraries_, &registry_, &shell_, &diagnostics_};
};

}  // namespace sys::win32
