#include "support/TestWorld.h"

#include "support/Distribution.h"

#include "platform/posix/PosixPlatform.h"

#include <random>

namespace fs = std::filesystem;

namespace {
// Scripts are carried out by the built setup program, as they are when it runs.
fs::path ScriptInterpreter()
{
    return BuiltDistributionFile("setup.exe");
}

fs::path FreshRoot()
{
    std::random_device random;
    const fs::path root = fs::temp_directory_path() / ("orlisto-test-" + std::to_string(random()));
    fs::create_directories(root / "tmp");
    return root;
}
}  // namespace

struct TestWorld::Platform : sys::posix::PosixPlatform {
    using PosixPlatform::PosixPlatform;
};

TestWorld::TestWorld(std::vector<std::string> arguments) : root(FreshRoot())
{
    platform_ = std::make_unique<Platform>(root, std::move(arguments), root / "tmp", ScriptInterpreter());
    fs::create_directories(root / "drive_c" / "dist");
}

TestWorld::~TestWorld()
{
    application_.reset();
    std::error_code ec;
    // Read-only files and folders must not keep the root from going.
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root, ec);
}

void TestWorld::Restart(std::vector<std::string> arguments)
{
    application_.reset();
    restarted_.push_back(std::move(platform_));
    platform_ = std::make_unique<Platform>(root, std::move(arguments), root / "tmp", ScriptInterpreter());
    view.messages.clear();
    view.gaugePositions.clear();
}

sys::Services& TestWorld::services()
{
    return platform_->services();
}

fs::path TestWorld::Host(const std::string& windowsPath) const
{
    return platform_->drives().ToHost(windowsPath).value();
}

std::vector<fs::path> TestWorld::FilesNamedLike(const std::string& part) const
{
    std::vector<fs::path> found;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.path().filename().string().find(part) != std::string::npos)
            found.push_back(entry.path());
    return found;
}

void TestWorld::PutDistribution(const std::string& archiveBytes) const
{
    WriteFile("C:\\dist\\orlinst.ilb", archiveBytes);
    // Copied beside and renamed over, so a library that is loaded keeps its file.
    for (const char* name : {"UnzDll.dll", "setup.exe"}) {
        const fs::path target = Host(std::string("C:\\dist\\") + name);
        fs::copy_file(BuiltDistributionFile(name), target.string() + ".new", fs::copy_options::overwrite_existing);
        fs::rename(target.string() + ".new", target);
    }
}

