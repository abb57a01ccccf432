/*
 * Implements PortWorld on the running Windows itself. The constructor makes a folder with a random
 * number in its name under the temporary path, Path names places in it, and the destructor removes
 * it. File access goes past the ports, through the standard streams and HostPathOf.
 */
#include "support/PortWorld.h"

#include "platform/win32/WinPlatform.h"
#include "support/HostPath.h"

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

struct PortWorld::Impl {
    sys::win32::WinPlatform platform{sys::win32::ProcessArguments()};
    std::string folder;
};

PortWorld::PortWorld() : impl_(std::make_unique<Impl>())
{
    // The temporary path is joined as it is, so it has to end with a backslash; the folder ends
    // with one too, as Path relies on it.
    impl_->folder = impl_->platform.services().system->TempPath() + "orlisto-ports-" +
                    std::to_string(std::random_device()()) + "\\";
    std::filesystem::create_directory(HostPathOf(impl_->folder));
}

PortWorld::~PortWorld()
{
    // Read-only files must not keep the folder from going.
    std::error_code ec;
    const std::filesystem::path folder = HostPathOf(impl_->folder);
    // The error code form is used throughout, since an exception leaving a destructor would end
    // the test program.
    for (std::filesystem::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        SetFileAttributesW(it->path().c_str(), FILE_ATTRIBUTE_NORMAL);
    std::filesystem::remove_all(folder, ec);
}

sys::Services& PortWorld::services()
{
    return impl_->platform.services();
}

std::string PortWorld::Path(const std::string& relative) const
{
    return impl_->folder + relative;
}

void PortWorld::Write(const std::string& windowsPath, const std::string& bytes) const
{
    std::ofstream(HostPathOf(windowsPath), std::ios::binary) << bytes;
}

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string PortWorld::Read(const std::string& windowsPath) const
{
    std::ifstream in(HostPathOf(windowsPath), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::filesystem::path PortWorld::Host(const std::string& windowsPath) const
{
    return HostPathOf(windowsPath);
}
