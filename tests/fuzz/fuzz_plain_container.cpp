// Any deciphered container: unpacking it never crashes and never writes
// anywhere but directly into the destination, its plug-in folder, the Windows
// folder or the system folder.
#include "install/PlainContainer.h"
#include "platform/posix/PosixPlatform.h"

#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <set>

namespace fs = std::filesystem;

namespace {

struct World {
    fs::path root = fs::temp_directory_path() / ("orlisto-fuzz-" + std::to_string(getpid()));
    sys::posix::PosixPlatform platform{root, {"C:\\dist\\setup.exe"}, root / "tmp"};
    std::set<fs::path> allowed;

    World()
    {
        fs::create_directories(root / "drive_c" / "d" / "plugin");
        fs::create_directories(root / "tmp");
        for (const char* folder : {"d", "d/plugin", "windows", "windows/system32"})
            allowed.insert(root / "drive_c" / folder);
    }
    ~World()
    {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static World world;
    const fs::path temp = world.root / "drive_c" / "d" / "xxx.tmp";
    std::ofstream(temp, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    std::string problem;
    UnpackPlainContainer(world.platform.services(), "C:\\d\\xxx.tmp", "C:\\d", &problem);
    if (fs::exists(temp))
        std::abort();  // the temporary file is always deleted
    for (const auto& entry : fs::recursive_directory_iterator(world.root / "drive_c")) {
        if (entry.is_directory())
            continue;
        if (world.allowed.count(entry.path().parent_path()) == 0)
            std::abort();
        fs::remove(entry.path());
    }
    return 0;
}
