// The DirectX diagnostics provider and version resources of the system itself.
#include "platform/win32/WinPlatform.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace {

TEST(WinDiagnostics, TheProviderNamesTheDirectXVersion)
{
    sys::win32::WinPlatform platform({});
    // Ends the test here unless COM started, so the CoUninitialize at the end always answers a
    // successful start.
    ASSERT_EQ(platform.services().shell->CoInitialize(), sys::ComInit::Ok);
    {
        // The object lives only in this block and is gone before CoUninitialize below, as COM
        // interfaces must be released while COM is still initialised.
        auto info = platform.services().diagnostics->OpenDxSystemInfo();
        ASSERT_NE(info, nullptr);
        const auto major = info->Property("dwDirectXVersionMajor");
        ASSERT_TRUE(major);
        EXPECT_EQ(major->type, sys::DxProperty::Type::UInt32);
        EXPECT_GE(major->number, 9u);
        const auto letter = info->Property("szDirectXVersionLetter");
        ASSERT_TRUE(letter);
        EXPECT_EQ(letter->type, sys::DxProperty::Type::String);
        EXPECT_EQ(info->Property("noSuchProperty"), std::nullopt);
    }
    platform.services().shell->CoUninitialize();
}

TEST(WinDiagnostics, FileVersionsComeFromVersionResources)
{
    sys::win32::WinPlatform platform({});
    const std::string system = platform.services().system->SystemDirectory().value();
    uint64_t version = 0;
    ASSERT_EQ(platform.services().diagnostics->FileVersion(system + "\\d3d9.dll", version),
              sys::Diagnostics::VersionRead::Ok);
    EXPECT_GE(version >> 48, 4u);
    // A file that does not exist is answered with NoVersion.
    EXPECT_EQ(platform.services().diagnostics->FileVersion(system + "\\no-such.dll", version),
              sys::Diagnostics::VersionRead::NoVersion);
}

}  // namespace
