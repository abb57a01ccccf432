// The Linux build of the setup program: the POSIX stand-in of the Windows
// platform and, until the window toolkit's view exists, the terminal view.
#include "platform/posix/PosixPlatform.h"
#include "platform/view/HeadlessView.h"
#include "shell/Unit1.h"

#include <cstdlib>
#include <iostream>

int main(int argc, char** argv)
{
    namespace posix = sys::posix;
    const std::filesystem::path root = posix::DefaultRoot();
    std::vector<std::string> arguments(argv, argv + argc);
    arguments[0] = posix::ProgramPath(posix::DriveMap(root));
    const char* temp = std::getenv("TMPDIR");
    posix::PosixPlatform platform(root, arguments, temp != nullptr && *temp != '\0' ? temp : "/tmp");
    HeadlessView view(std::cin, std::cout);
    return Project1(platform.services(), view);
}
