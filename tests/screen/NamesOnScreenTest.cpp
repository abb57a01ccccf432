// A destination in Polish, Cyrillic and Japanese letters typed into the
// window's field as a user types it: shown as typed, and installed into.
// GoogleTest comes first: the toolkit's headers bring in X11's macros.
#include <gtest/gtest.h>

#include "screen/Screen.h"
#include "support/TestWorld.h"

#include "platform/vcl/IniFiles.h"

#include <thread>

namespace {

using namespace std::chrono_literals;

const std::filesystem::path kShots = ORLISTO_SCREENSHOT_DIR;
// The destination field, from the form description: its page's panel plus its place.
constexpr int kPathX = 157 + 24 + 280, kPathY = 41 + 96 + 10;

TEST(NamesOnScreen, TheFieldTakesAnyLettersAndTheInstallLandsInThatFolder)
{
    VirtualDisplay display;
    TestWorld world;
    world.PutSampleDistribution();
    Process program(world.Host("C:\\dist\\setup.exe"), {},
                    {{"ORLISTO_WINROOT", world.root.string()},
                     {"TMPDIR", (world.root / "tmp").string()},
                     {"ORLISTO_VIEW", "window"}});
    const auto windows = display.WaitForWindows("Orlisto - setup", 1);
    ASSERT_EQ(windows.size(), 1u);
    const unsigned long window = windows[0];
    Image page = display.WaitForChange(window, Image{});
    for (int i = 0; i < 4; ++i) {  // action, licence, prerequisites, destination
        display.Keys({"Return"});
        page = display.WaitForChange(window, page);
    }

    const std::string destination = "C:\\Za\u017C\u00F3\u0142\u0107 \u041F\u0440\u043E\u0433 \u30A2\u30D7\u30EA";
    display.Click(window, kPathX, kPathY);
    display.Keys({"ctrl+a", "BackSpace"});
    display.Type(destination);
    const Image typed = display.Capture(window);
    typed.SavePng(kShots / "names-destination-typed.png");
    display.Keys({"Return"});  // the ready page
    display.WaitForChange(window, typed).SavePng(kShots / "names-ready.png");
    display.Keys({"Return"});  // install

    // Done when the record names the folder, within a minute.
    sys::FileSystem& files = *world.services().files;
    std::string recorded;
    for (const auto deadline = std::chrono::steady_clock::now() + 60s;
         recorded.empty() && std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(100ms))
        recorded = TIniFile(files, destination + "\\orlisto.cfg").ReadString("Common", "Install", "");
    std::string drive;  // where the install went instead, if it did
    if (recorded.empty()) {
        display.CaptureScreen().SavePng(kShots / "names-not-installed.png");
        for (const auto& entry : std::filesystem::directory_iterator(world.Host("C:\\")))
            drive += " " + entry.path().filename().string();
    }
    EXPECT_EQ(recorded, destination + "\\") << "C:\\ holds" << drive;
    EXPECT_TRUE(files.FileExists(destination + "\\orlisto.exe"));

    display.Keys({"Return"});  // Exit on the finished page
    EXPECT_EQ(program.Wait(10s), 0);
}

}  // namespace
