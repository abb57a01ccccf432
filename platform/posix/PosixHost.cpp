// The Linux build's platform: the POSIX stand-in over the default root, and
// the window drawn with FLTK when there is a display to show it on. Without
// one, or with ORLISTO_VIEW=terminal, the wizard runs in the terminal.
#include "platform/HostPlatform.h"
#include "platform/posix/PosixPlatform.h"
#include "platform/view/Artwork.h"
#include "platform/view/FltkView.h"
#include "platform/view/HeadlessView.h"

#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

namespace {

namespace posix = sys::posix;

bool TerminalWanted()
{
    const char* view = std::getenv("ORLISTO_VIEW");
    return view != nullptr && std::string_view(view) == "terminal";
}

// The folder browser starts at the nearest folder of the path that exists.
FltkView::Folders FoldersOf(const posix::DriveMap& drives)
{
    return {
        [&drives](const std::string& windowsPath) -> std::optional<std::string> {
            auto host = drives.ToHost(windowsPath);
            if (!host)
                return std::nullopt;
            std::error_code ec;
            std::filesystem::path folder = *host;
            while (!std::filesystem::is_directory(folder, ec) && folder.has_relative_path())
                folder = folder.parent_path();
            return folder.string();
        },
        [&drives](const std::string& hostPath) { return drives.ToWindows(hostPath); },
    };
}

std::unique_ptr<View> MakeView(const posix::DriveMap& drives)
{
    if (!TerminalWanted() && FltkView::OpenDisplay())
        return std::make_unique<FltkView>(FoldersOf(drives), Artwork);
    // The terminal takes and shows the program's UTF-8 as it is.
    return std::make_unique<HeadlessView>(std::cin, std::cout);
}

class PosixHost : public HostPlatform {
public:
    PosixHost(const std::filesystem::path& root, std::vector<std::string> arguments, std::filesystem::path temp)
        : platform_(root, std::move(arguments), std::move(temp)), view_(MakeView(platform_.drives()))
    {
    }
    sys::Services& services() override { return platform_.services(); }
    View& view() override { return *view_; }

private:
    posix::PosixPlatform platform_;
    std::unique_ptr<View> view_;
};

}  // namespace

std::unique_ptr<HostPlatform> StartHostPlatform(int argc, char** argv)
{
    posix::CarryOutScriptIfAsked();
    const std::filesystem::path root = posix::DefaultRoot();
    std::vector<std::string> arguments(argv, argv + argc);
    arguments[0] = posix::ProgramPath(posix::DriveMap(root));
    // The user's temp folder lies in the root, as a Wine prefix keeps it:
    // never the host's shared /tmp, where any other user could put files.
    const std::filesystem::path temp =
        posix::DriveMap(root).DriveC() / "users" / posix::PosixSystem::LoginName() / "AppData" / "Local" / "Temp";
    return std::make_unique<PosixHost>(root, arguments, temp);
}
