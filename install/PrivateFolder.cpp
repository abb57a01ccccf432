#include "install/PrivateFolder.h"

#include "platform/vcl/SysUtils.h"

#include <random>

std::string NewPrivateFolder(sys::Services& services)
{
    const auto windows = services.system->WindowsDirectory();
    if (!windows)
        return {};
    std::random_device random;
    for (int attempt = 0; attempt < 8; ++attempt) {
        const std::string folder = *windows + "\\Temp\\orlinst-" + std::to_string(random()) + "\\";
        if (services.files->MakePrivateDir(ExtractFileDir(folder)))
            return folder;
    }
    return {};
}
