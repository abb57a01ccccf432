/*
 * Points each entry of the service table at the member object that implements it, so the table
 * lives with its platform.
 */
#include "platform/win32/WinPlatform.h"

namespace sys::win32 {

WinPlatform::WinPlatform(std::vector<std::string> arguments) : system_(std::move(arguments))
{
    services_.files = &files_;
    services_.system = &system_;
    services_.libraries = &libraries_;
    services_.registry = &registry_;
    services_.shell = &shell_;
    services_.diagnostics = &diagnostics_;
}

}  // namespace sys::win32
