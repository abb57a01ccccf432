#pragma once

#include "platform/sys/Services.h"
#include "platform/vcl/View.h"

#include <memory>

// The platform the setup program runs on, ready for use: the real Win32
// services on Windows, the POSIX stand-in on Linux, each with its view. The
// build compiles exactly one implementation of StartHostPlatform.
class HostPlatform {
public:
    virtual ~HostPlatform() = default;
    virtual sys::Services& services() = 0;
    virtual View& view() = 0;
};

std::unique_ptr<HostPlatform> StartHostPlatform(int argc, char** argv);
