// The built setup program started a second time, as a process of its own,
// while the first is in the middle of an install on the same machine.
#include "support/Distribution.h"
#include "support/Forwarding.h"
#include "support/Process.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <random>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Every file and folder of the world, with the files' contents.
std::map<std::string, std::string> Snapshot(const fs::path& root)
{
    std::map<std::string, std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        std::stringstream bytes;
        if (entry.is_regular_file())
            bytes << std::ifstream(entry.path(), std::ios::binary).rdbuf();
        paths[entry.path().lexically_relative(root).string()] = bytes.str();
    }
    return paths;
}

// The first setup's files, which start the second program when the first
// is about to write its first product file, and wait for it to end.
class SecondStartMidInstall : public ForwardingFileSystem {
public:
    SecondStartMidInstall(sys::FileSystem& real, const fs::path& root) : ForwardingFileSystem(real), root_(root) {}
    std::unique_ptr<std::ostream> OpenWrite(const std::string& path) override
    {
        if (!started && path.ends_with("\\xxx.tmp")) {
            started = true;
            StartSecond();
        }
        return ForwardingFileSystem::OpenWrite(path);
    }

    bool started = false;
    std::map<std::string, std::string> before, after;
    std::optional<int> exitCode;
    std::string output;

private:
    void StartSecond()
    {
        const fs::path outputFile =
            fs::temp_directory_path() / ("orlisto-second-" + std::to_string(std::random_device()()));
        before = Snapshot(root_);
        {
            Process second(BuiltDistributionFile("setup.exe"), {},
                           {{"ORLISTO_WINROOT", root_.string()},
                            {"TMPDIR", (root_ / "tmp").string()},
                            {"ORLISTO_VIEW", "terminal"}},
                           outputFile);
            exitCode = second.Wait(60s);
        }
        after = Snapshot(root_);
        std::stringstream text;
        text << std::ifstream(outputFile).rdbuf();
        output = text.str();
        fs::remove(outputFile);
    }

    fs::path root_;
};

TEST(SecondSetup, StartedDuringAnInstallItSaysSoEndsAndTouchesNothing)
{
    TestWorld world;
    world.PutSampleDistribution();
    SecondStartMidInstall files(*world.services().files, world.root);
    world.services().files = &files;
    // The first setup program, through its entry: welcome, action, licence,
    // prerequisites, destination, ready, install; then Exit.
    std::istringstream commands("n\nn\nn\nn\nn\nn\nx\n");
    std::ostringstream shown;
    HeadlessView view(commands, shown);
    EXPECT_EQ(Project1(world.services(), view), 0);

    ASSERT_TRUE(files.started);
    EXPECT_EQ(files.exitCode, 0);
    EXPECT_EQ(files.output, "[Orlisto] The Orlisto setup program is already running.  (OK)\n");
    EXPECT_EQ(files.after, files.before);
    // The first went on undisturbed.
    EXPECT_TRUE(view.messages.empty()) << view.messages[0].text;
    EXPECT_NE(shown.str().find("Setup has finished installing Orlisto"), std::string::npos);
}

}  // namespace
