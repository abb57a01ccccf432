// The Linux build's platform: the POSIX stand-in over the default root and,
// until the window toolkit's view exists, the terminal view.
#include "platform/HostPlatform.h"
#include "platform/posix/PosixPlatform.h"
#include "platform/view/HeadlessView.h"

#include <cstdlib>
#include <iostream>

namespace {

class PosixHost : public HostPlatform {
public:
    PosixHost(const std::filesystem::path& root, std::vector<std::string> arguments, std::filesystem::path temp)
        : platform_(root, std::move(arguments), std::move(temp)), view_(std::cin, std::cout)
    {
    }
    sys::Services& services() override { return platform_.services(); }
    View& view() override { return view_; }

private:
    sys::posix::PosixPlatform platform_;
    HeadlessView view_;
};

}  // namespace

std::unique_ptr<HostPlatform> StartHostPlatform(int argc, char** argv)
{
    namespace posix = sys::posix;
    const std::filesystem::path root = posix::DefaultRoot();
    std::vector<std::string> arguments(argv, argv + argc);
    arguments[0] = posix::ProgramPath(posix::DriveMap(root));
    const char* temp = std::getenv("TMPDIR");
    return std::make_unique<PosixHost>(root, arguments, temp != nullptr && *temp != '\0' ? temp : "/tmp");
}
