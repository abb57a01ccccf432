/*
 * Gives a test its own Windows-like world in a new folder under the host's temp directory, where
 * the C: drive is the folder drive_c. The root is made first because the platform is built on it,
 * and tests then reach files through Windows paths that the platform turns into host paths.
 * Restart puts a new platform over the same root, so the files of one run are there for the next.
 * At the end the application goes before the tree is deleted.
 */
#include "support/TestWorld.h"

#include "support/Distribution.h"
#include "support/HostPath.h"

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
    // Makes the root and its tmp folder together, so MakePlatform can pass tmp on without creating
    // it.
    fs::create_directories(root / "tmp");
    return root;
}
}  // namespace

struct TestWorld::Platform : sys::posix::PosixPlatform {
    using PosixPlatform::PosixPlatform;
};

std::unique_ptr<TestWorld::Platform> TestWorld::MakePlatform(std::vector<std::string> arguments) const
{
    if (profile_.empty())
        return std::make_unique<Platform>(root, std::move(arguments), root / "tmp", ScriptInterpreter());
    // With a profile, temp is that user's own folder, which has to be created here.
    const fs::path temp = root / "drive_c" / "users" / HostPathOf(profile_) / "AppData" / "Local" / "Temp";
    fs::create_directories(temp);
    return std::make_unique<Platform>(root, std::move(arguments), temp, ScriptInterpreter(), profile_);
}

TestWorld::TestWorld(std::vector<std::string> arguments, std::string profile)
    : root(FreshRoot()), profile_(std::move(profile))
{
    platform_ = MakePlatform(std::move(arguments));
    fs::create_directories(root / "drive_c" / "dist");
}

TestWorld::~TestWorld()
{
    application_.reset();
    // Errors go into ec because a destructor must not throw; if the walk stops early, removal is
    // still tried.
    std::error_code ec;
    // Read-only files and folders must not keep the root from going.
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root, ec);
}

void TestWorld::Restart(std::vector<std::string> arguments)
{
    application_.reset();
    // The earlier platform is kept alive, so references a test took from services() before the
    // restart stay valid.
    restarted_.push_back(std::move(platform_));
    platform_ = MakePlatform(std::move(arguments));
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

void TestWorld::PutDistribution(const std::string& archiveBytes, const std::string& folder) const
{
    WriteFile(folder + "\\orlinst.ilb", archiveBytes);
    // Copied beside and renamed over, so a library that is loaded keeps its file.
    for (const char* name : {"UnzDll.dll", "setup.exe"}) {
        const fs::path target = Host(folder + "\\" + name);
        fs::copy_file(BuiltDistributionFile(name), target.string() + ".new", fs::copy_options::overwrite_existing);
        fs::rename(target.string() + ".new", target);
    }
}

std::optional<sys::winformats::ShellLinkData> TestWorld::ReadLink(const std::string& windowsPath) const
{
    return sys::winformats::ReadShellLink(ReadFile(windowsPath));
}
