// The setup program's entry: the host's platform and view, then the program.
#include "platform/HostPlatform.h"
#include "shell/Unit1.h"

int main(int argc, char** argv)
{
    const std::unique_ptr<HostPlatform> host = StartHostPlatform(argc, argv);
    return Project1(host->services(), host->view());
}
