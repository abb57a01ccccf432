#pragma once

#include "platform/sys/Diagnostics.h"
#include "platform/sys/FileSystem.h"

namespace sys::posix {

// Without DirectX there is no diagnostics provider; file versions are read
// from the version resource of PE files by our own reader.
class PosixDiagnostics : public Diagnostics {
public:
    explicit PosixDiagnostics(FileSystem& files) : files_(files) {}
    std::unique_ptr<DxSystemInfo> OpenDxSystemInfo() override { return nullptr; }
    VersionRead FileVersion(const std::string& path, uint64_t& version) override;

private:
    FileSystem& files_;
};

}  // namespace sys::posix
