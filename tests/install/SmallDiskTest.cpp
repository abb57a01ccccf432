// The install on a real disk too small for it: a tmpfs mounted into the
// stand-in's drive C, where the test may mount one (as root).
#include "install/InstallFixture.h"

#include <sys/mount.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;

// A tmpfs of the given size at a folder, unmounted when this goes.
class SmallDisk {
public:
    SmallDisk(const fs::path& folder, std::uintmax_t bytes) : folder_(folder)
    {
        fs::create_directories(folder);
        const std::string options = "size=" + std::to_string(bytes);
        mounted_ = mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~SmallDisk()
    {
        if (mounted_)
            umount(folder_.c_str());
    }
    bool Mounted() const { return mounted_; }

private:
    fs::path folder_;
    bool mounted_ = false;
};

std::uintmax_t Pages(std::uintmax_t bytes)
{
    return (bytes + 4095) / 4096 * 4096;
}

TEST(InstallOnASmallDisk, FullDuringTheCopiesTakesBackWhatItWrote)
{
    Installer run;
    run.destination = "C:\\Small\\Orlisto";
    // Room for the product files and the temporary file beside the largest,
    // not for the setup program's copy.
    std::uintmax_t product = 0, largest = 0;
    for (const ManifestEntry& entry : SampleManifest()) {
        product += Pages(fs::file_size(entry.productFile));
        largest = std::max(largest, Pages(fs::file_size(entry.productFile) + 300));
    }
    const std::uintmax_t size = product + largest + 64 * 1024;
    ASSERT_LT(size, fs::file_size(BuiltDistributionFile("setup.exe")));
    SmallDisk disk(run.world.Host("C:\\Small"), size);
    if (!disk.Mounted())
        GTEST_SKIP() << "no small disk can be mounted here (the test needs to run as root)";

    run.InstallSample();
    EXPECT_EQ(run.world.MessageTexts(),
              (std::vector<std::string>{"The file " + run.destination + "\\setup.exe cannot be written.",
                                        SampleSecrets().installFailureMessage}));
    EXPECT_EQ(run.form->PageNumber, 6);
    EXPECT_TRUE(fs::is_empty(run.world.Host("C:\\Small")));
    EXPECT_FALSE(run.files.Exists(run.form->StartMenuFolder));
    for (const auto& [key, value] : InstallKeys(*run.world.services().registry))
        EXPECT_FALSE(value) << key;
}

}  // namespace
