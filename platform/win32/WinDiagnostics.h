#pragma once

#include "platform/sys/Diagnostics.h"

namespace sys::win32 {

// The DirectX diagnostics provider and the version resources of files.
class WinDiagnostics : public Diagnostics {
public:
    std::unique_ptr<DxSystemInfo> OpenDxSystemInfo() override;
    VersionRead FileVersion(const std::string& path, uint64_t& version) override;
};

}  // namespace sys::win32
