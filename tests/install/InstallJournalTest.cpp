#include "install/InstallJournal.h"

#include "support/PortWorld.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

TEST(InstallJournal, TakesBackWhatWasNotedLatestFirstAndNothingElse)
{
    PortWorld world;
    sys::FileSystem& files = *world.services().files;
    InstallJournal journal(files);
    std::vector<std::string> undone;

    const std::string made = world.Path("made"), kept = world.Path("kept");
    ASSERT_TRUE(files.MakeDir(kept));
    world.Write(kept + "\\mine.txt", "the user's");
    ASSERT_TRUE(files.MakeDir(made));
    journal.MadeFolder(made);
    journal.Did([&undone] { undone.push_back("first"); });
    world.Write(made + "\\unpacked.tmp", "product");
    journal.WroteFile(made + "\\unpacked.tmp");
    ASSERT_TRUE(files.Move(made + "\\unpacked.tmp", made + "\\final.exe"));
    journal.Renamed(made + "\\unpacked.tmp", made + "\\final.exe");
    files.SetAttributes(made + "\\final.exe", sys::kAttrReadOnly | sys::kAttrHidden);
    world.Write(kept + "\\replaced.txt", "written over");
    journal.WroteFile(kept + "\\replaced.txt");
    journal.Did([] { throw std::runtime_error("cannot be taken back"); });
    journal.Did([&undone] { undone.push_back("last"); });

    journal.Undo();
    EXPECT_EQ(undone, (std::vector<std::string>{"last", "first"}));
    EXPECT_FALSE(files.Exists(made));
    EXPECT_FALSE(files.Exists(kept + "\\replaced.txt"));
    EXPECT_EQ(world.Read(kept + "\\mine.txt"), "the user's");

    // Taken back once: a second undo has nothing left to do.
    journal.Undo();
    EXPECT_EQ(undone.size(), 2u);
}

TEST(InstallJournal, LeavesANotedFolderThatIsNotEmpty)
{
    PortWorld world;
    sys::FileSystem& files = *world.services().files;
    InstallJournal journal(files);
    const std::string folder = world.Path("folder");
    ASSERT_TRUE(files.MakeDir(folder));
    journal.MadeFolder(folder);
    world.Write(folder + "\\saved meanwhile.orl", "the user's project");
    journal.Undo();
    EXPECT_EQ(world.Read(folder + "\\saved meanwhile.orl"), "the user's project");
}

}  // namespace
