// The Linux build of the setup program: the POSIX stand-in of the Windows
// platform, and the window drawn with FLTK when there is a display to show it
// on. Without one, or with ORLISTO_VIEW=terminal, the wizard runs in the
// terminal.
#include "platform/posix/PosixPlatform.h"
#include "platform/view/Artwork.h"
#include "platform/view/FltkView.h"
#include "platform/view/HeadlessView.h"
#include "shell/Unit1.h"

#include <cstdlib>
#include <iostream>
#include <string_view>

namespace {

bool TerminalWanted()
{
    const char* view = std::getenv("ORLISTO_VIEW");
    return view != nullptr && std::string_view(view) == "terminal";
}

// The folder browser starts at the nearest folder of the path that exists.
FltkView::Folders FoldersOf(const sys::posix::DriveMap& drives)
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

}  // namespace

int main(int argc, char** argv)
{
    namespace posix = sys::posix;
    const std::filesystem::path root = posix::DefaultRoot();
    std::vector<std::string> arguments(argv, argv + argc);
    arguments[0] = posix::ProgramPath(posix::DriveMap(root));
    const char* temp = std::getenv("TMPDIR");
    posix::PosixPlatform platform(root, arguments, temp != nullptr && *temp != '\0' ? temp : "/tmp");
    if (!TerminalWanted() && FltkView::OpenDisplay()) {
        FltkView view(FoldersOf(platform.drives()), Artwork);
        return Project1(platform.services(), view);
    }
    HeadlessView view(std::cin, std::cout);
    return Project1(platform.services(), view);
}
