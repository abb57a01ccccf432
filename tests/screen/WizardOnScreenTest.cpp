// The real setup program in a window on a virtual display, driven by mouse
// and keyboard events as a user drives it. Screenshots of every page are kept
// in the build's screenshots folder.

// GoogleTest comes first: the toolkit's headers bring in X11's macros.
#include <gtest/gtest.h>

#include "screen/Screen.h"
#include "support/Distribution.h"
#include "support/TestWorld.h"

#include "platform/view/Artwork.h"
#include "platform/view/FltkView.h"
#include "platform/view/FltkWidgets.h"

#include <FL/Fl.H>
#include <FL/x.H>

#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr char kTitle[] = "Orlisto - setup";
const std::filesystem::path kShots = ORLISTO_SCREENSHOT_DIR;

// Places in the window, from the form description.
constexpr int kNextX = 435, kNextY = 291;
constexpr int kExitX = 515, kExitY = 291;
constexpr int kPanelX = 157, kPanelY = 41;
constexpr int kPathX = kPanelX + 24 + 280, kPathY = kPanelY + 96 + 10;

constexpr Rgb kPanel{71, 78, 86};
constexpr Rgb kMemo{91, 101, 111};
constexpr Rgb kEdit{122, 133, 146};
constexpr Rgb kBevelShadow{128, 128, 128};

Rgb PixelOf(const Fl_RGB_Image& picture, int x, int y)
{
    const auto* data = reinterpret_cast<const uint8_t*>(picture.data()[0]);
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(picture.w()) + static_cast<size_t>(x)) *
                     static_cast<size_t>(picture.d());
    return {data[i], data[i + 1], data[i + 2]};
}

// Pixels in a rectangle that are close to a colour (text is antialiased).
int CountNear(const Image& image, int left, int top, int width, int height, Rgb color)
{
    auto near = [](uint8_t a, uint8_t b) { return (a > b ? a - b : b - a) <= 6; };
    int count = 0;
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x) {
            const Rgb p = image.At(x, y);
            count += near(p.r, color.r) && near(p.g, color.g) && near(p.b, color.b) ? 1 : 0;
        }
    return count;
}

// Pixels of the window's area that differ from the background picture.
int DifferFromBackground(const Image& image, int left, int top, int right, int bottom)
{
    static const Picture background = DecodePicture(Artwork("background.png"));
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            count += image.At(x, y) == PixelOf(*background, x, y) ? 0 : 1;
    return count;
}

// What marks a page on screen: a pixel of its own colour.
struct Mark {
    int x, y;
    Rgb color;
};

bool Shows(const Image& image, const Mark& mark)
{
    return image.At(mark.x, mark.y) == mark.color;
}

const Mark kLicenceMemo{kPanelX + 8 + 1, kPanelY + 24 + 100, kMemo};
const Mark kPrerequisitesWithoutBevel{kPanelX, kPanelY + 100, kPanel};
const Mark kDestinationField{kPathX, kPathY, kEdit};
const Mark kGaugeFrame{kPanelX + 32 + 100, kPanelY + 96, Rgb{0, 0, 0}};

class WizardOnScreen : public testing::Test {
protected:
    static void SetUpTestSuite() { display = new VirtualDisplay; }
    static void TearDownTestSuite()
    {
        delete display;
        display = nullptr;
    }

    // Starts a setup program of this world, in a window on the virtual display.
    std::unique_ptr<Process> Start(const std::string& program, const std::vector<std::string>& arguments = {})
    {
        return std::make_unique<Process>(world.Host(program), arguments,
                                         std::map<std::string, std::string>{{"ORLISTO_WINROOT", world.root.string()},
                                                                            {"TMPDIR", (world.root / "tmp").string()},
                                                                            {"ORLISTO_VIEW", "window"}});
    }

    unsigned long MainWindow()
    {
        const auto windows = display->WaitForWindows(kTitle, 1);
        if (windows.size() != 1)
            throw std::runtime_error("expected one window titled " + std::string(kTitle));
        return windows[0];
    }

    // Clicks and returns the window once it has changed and settled.
    Image ClickAndSettle(unsigned long window, int x, int y, const std::string& shot)
    {
        const Image before = display->Capture(window);
        display->Click(window, x, y);
        Image after = display->WaitForChange(window, before);
        after.SavePng(kShots / (shot + ".png"));
        return after;
    }

    // Presses a key and returns the window once it has changed and settled.
    Image KeyAndSettle(unsigned long window, const std::string& key, const std::string& shot)
    {
        const Image before = display->Capture(window);
        display->Keys({key});
        Image after = display->WaitForChange(window, before);
        after.SavePng(kShots / (shot + ".png"));
        return after;
    }

    // Waits, up to a minute, for the finished page: its first line in white
    // where the gauge stood. However long the install takes on a busy
    // machine, the window is only taken for finished when it shows so.
    Image WaitForFinishedPage(unsigned long window, const std::string& shot)
    {
        auto finished = [](const Image& image) {
            return CountNear(image, kPanelX + 88, kPanelY + 56, 200, 13, Rgb{255, 255, 255}) > 20;
        };
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        Image now = display->Capture(window);
        while (!finished(now) && std::chrono::steady_clock::now() < deadline)
            now = display->Capture(window);
        now.SavePng(kShots / (shot + ".png"));
        if (!finished(now))
            ADD_FAILURE() << "the install did not finish";
        return now;
    }

    // Waits for the message box over the window and keeps a screenshot;
    // returns a picture of the box alone.
    Image MessageBox(unsigned long window, const std::string& shot)
    {
        const auto windows = display->WaitForWindows(kTitle, 2);
        if (windows.size() != 2)
            throw std::runtime_error("no message box");
        const Image box = display->WaitForChange(windows[0] == window ? windows[1] : windows[0], Image{});
        display->CaptureScreen().SavePng(kShots / (shot + ".png"));
        return box;
    }

    // Answers the message box with its OK button's key.
    void AnswerMessageBox()
    {
        display->Keys({"Return"});
        if (display->WaitForWindows(kTitle, 1).size() != 1)
            throw std::runtime_error("the message box stays");
    }

    // Whether the cursor comes to match (or to differ from) `shape` within a
    // few seconds of a move: the window changes it when it gets the motion,
    // which on a busy machine can take a while.
    bool PointerComesTo(const std::vector<unsigned long>& shape, bool same)
    {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        for (;;) {
            if ((display->PointerShape() == shape) == same)
                return true;
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(20ms);
        }
    }

    static VirtualDisplay* display;
    TestWorld world;
};

constexpr Rgb kInformationBlue{0, 0, 255};
constexpr Rgb kErrorRed{255, 0, 0};

VirtualDisplay* WizardOnScreen::display = nullptr;

TEST_F(WizardOnScreen, WelcomePageIsDrawnAsDescribed)
{
    world.PutSampleDistribution();
    auto program = Start("C:\\dist\\setup.exe");
    const unsigned long window = MainWindow();
    const Image page = display->WaitForChange(window, Image{});
    page.SavePng(kShots / "01-welcome.png");

    const VirtualDisplay::Geometry geometry = display->GeometryOf(window);
    EXPECT_EQ(geometry.width, 560);
    EXPECT_EQ(geometry.height, 310);
    EXPECT_TRUE(geometry.fixedSize);
    EXPECT_TRUE(geometry.hasIcon);

    // The background picture around the page area: the film strip and the top band.
    EXPECT_EQ(DifferFromBackground(page, 0, 0, 150, 310), 0);
    EXPECT_EQ(DifferFromBackground(page, 150, 0, 560, kPanelY - 4), 0);
    // The page panel: its colour, and its lowered bevel (shadow left and above, light right and below).
    EXPECT_EQ(page.At(kPanelX + 300, kPanelY + 200), kPanel);
    EXPECT_EQ(page.At(kPanelX, kPanelY + 100), kBevelShadow);
    EXPECT_EQ(page.At(kPanelX + 100, kPanelY), kBevelShadow);
    EXPECT_EQ(page.At(kPanelX + 395, kPanelY + 100), (Rgb{255, 255, 255}));
    // White text of the welcome line on the panel, silver of the version line on the background.
    EXPECT_GT(CountNear(page, kPanelX + 24, kPanelY + 56, 200, 13, Rgb{255, 255, 255}), 20);
    EXPECT_EQ(CountNear(page, kPanelX + 24, kPanelY + 56 + 20, 200, 2, Rgb{255, 255, 255}), 0);
    EXPECT_GT(CountNear(page, 161, 283, 140, 13, Rgb{192, 192, 192}), 20);
    // The Next button's face picture beside its caption.
    const Picture face = DecodePicture(Artwork("button-face.png"));
    EXPECT_EQ(page.At(400 + 4, 277 + 4), PixelOf(*face, 4, 4));
    EXPECT_EQ(page.At(400 + 4, 277 + 24), PixelOf(*face, 4, 24));

    // Esc presses Exit.
    display->Keys({"Escape"});
    EXPECT_EQ(program->Wait(10s), 0);
}

// Enter presses the page's main button all the way through the install, and
// Exit on the finished page, where it is the only button.
TEST_F(WizardOnScreen, InstallByEnterAloneEndsOnTheFinishedPage)
{
    world.PutSampleDistribution();
    auto program = Start("C:\\dist\\setup.exe");
    const unsigned long window = MainWindow();
    Image page = display->WaitForChange(window, Image{});
    for (const char* shot : {"action", "licence", "prerequisites", "destination", "ready"})
        page = KeyAndSettle(window, "Return", std::string("keys-") + shot);
    EXPECT_FALSE(Shows(page, kDestinationField)) << "Enter did not leave the destination page";

    display->Keys({"Return"});
    WaitForFinishedPage(window, "keys-finished");
    ASSERT_FALSE(HasFailure());
    EXPECT_TRUE(std::filesystem::exists(world.Host("C:\\Program Files\\Orlisto\\setup.exe")));

    display->Keys({"Return"});
    EXPECT_EQ(program->Wait(10s), 0);
}

// Install pressed twice at once, by a double Enter (a bouncing key) or a
// double click: one install runs to the finished page, whole, and nothing
// asks whether to stop it.
TEST_F(WizardOnScreen, InstallPressedTwiceAtOnceInstallsOnce)
{
    const std::pair<const char*, std::function<void(unsigned long)>> presses[] = {
        {"enter", [](unsigned long) { ::Run("xdotool key --delay 30 Return Return"); }},
        {"click",
         [](unsigned long window) {
             ::Run("xdotool mousemove --window " + std::to_string(window) + " " + std::to_string(kNextX) + " " +
                   std::to_string(kNextY) + " click --repeat 2 --delay 30 1");
         }},
    };
    for (const auto& [how, press] : presses) {
        SCOPED_TRACE(how);
        TestWorld fresh;
        fresh.PutSampleDistribution();
        auto program =
            std::make_unique<Process>(fresh.Host("C:\\dist\\setup.exe"), std::vector<std::string>{},
                                      std::map<std::string, std::string>{{"ORLISTO_WINROOT", fresh.root.string()},
                                                                         {"TMPDIR", (fresh.root / "tmp").string()},
                                                                         {"ORLISTO_VIEW", "window"}});
        const unsigned long window = MainWindow();
        Image page = display->WaitForChange(window, Image{});
        for (const char* shot : {"action", "licence", "prerequisites", "destination", "ready"})
            page = KeyAndSettle(window, "Return", std::string("twice-") + how + "-" + shot);

        press(window);
        WaitForFinishedPage(window, std::string("twice-") + how + "-finished");
        ASSERT_FALSE(HasFailure());
        EXPECT_EQ(display->Windows(kTitle).size(), 1u) << "a box over the window";
        const std::string destination = "C:\\Program Files\\Orlisto\\";
        for (const char* file : {"license.txt", "readme.txt", "release.txt", "plugin\\orlfilter2.ax",
                                 "plugin\\wavdest.ax", "plugin\\picture01.bmp", "orlisto.exe", "orlisto.chm",
                                 "orlisto.cfg", "setup.exe", "orlinst.ilb", "UnzDll.dll"})
            EXPECT_TRUE(std::filesystem::exists(fresh.Host(destination + file))) << file;
        EXPECT_FALSE(std::filesystem::exists(fresh.Host(destination + "xxx.tmp")));

        // Enter on the finished page presses Exit, which closes at once.
        display->Keys({"Return"});
        EXPECT_EQ(program->Wait(10s), 0);
    }
}

TEST_F(WizardOnScreen, InstallByMouseAndKeyboardEndsOnTheFinishedPage)
{
    world.PutSampleDistribution();
    auto program = Start("C:\\dist\\setup.exe");
    const unsigned long window = MainWindow();
    display->WaitForChange(window, Image{}).SavePng(kShots / "01-welcome.png");

    ClickAndSettle(window, kNextX, kNextY, "02-action");
    EXPECT_TRUE(Shows(ClickAndSettle(window, kNextX, kNextY, "03-licence"), kLicenceMemo));
    EXPECT_TRUE(Shows(ClickAndSettle(window, kNextX, kNextY, "04-prerequisites"), kPrerequisitesWithoutBevel));
    // The hand over either logo, the usual cursor beside them.
    display->MovePointer(window, kPanelX + 60, kPanelY + 100);
    std::this_thread::sleep_for(150ms);
    const auto usual = display->PointerShape();
    for (int logoX : {120, 256}) {
        display->MovePointer(window, kPanelX + logoX + 39, kPanelY + 72 + 39);
        EXPECT_TRUE(PointerComesTo(usual, false)) << "no hand over the logo at " << logoX;
        display->MovePointer(window, kPanelX + 60, kPanelY + 100);
        EXPECT_TRUE(PointerComesTo(usual, true)) << "the hand stays beside the logo at " << logoX;
    }
    EXPECT_TRUE(Shows(ClickAndSettle(window, kNextX, kNextY, "05-destination"), kDestinationField));

    // An empty destination is refused with a message box, which the user answers.
    display->Click(window, kPathX, kPathY);
    display->Keys({"ctrl+a", "BackSpace"});
    display->Click(window, kNextX, kNextY);
    const Image box = MessageBox(window, "06-destination-refused");
    EXPECT_GT(CountNear(box, 0, 0, box.width, box.height, kInformationBlue), 20) << "no information icon";
    EXPECT_EQ(CountNear(box, 0, 0, box.width, box.height, kErrorRed), 0);
    AnswerMessageBox();

    display->Click(window, kPathX, kPathY);
    display->Type("C:\\Program Files\\Orlisto");
    display->Capture(window).SavePng(kShots / "07-destination-typed.png");
    const Image ready = ClickAndSettle(window, kNextX, kNextY, "08-ready");
    EXPECT_FALSE(Shows(ready, kDestinationField));

    // Install: the gauge moves while the install runs; the finished page
    // has no Next button, only the background where it stood.
    display->Click(window, kNextX, kNextY);
    std::vector<Image> progress;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    Image now = display->Capture(window);
    while (DifferFromBackground(now, 400, 277, 471, 305) != 0 && std::chrono::steady_clock::now() < deadline) {
        if (Shows(now, kGaugeFrame) && (progress.empty() || !(progress.back() == now)))
            progress.push_back(now);
        now = display->Capture(window);
    }
    const Image finished = WaitForFinishedPage(window, "10-finished");
    for (size_t i = 0; i < progress.size(); ++i)
        progress[i].SavePng(kShots / ("09-install-progress-" + std::to_string(i + 1) + ".png"));
    EXPECT_EQ(DifferFromBackground(finished, 400, 277, 471, 305), 0) << "the Next button still shows";

    // The product is installed into this world.
    std::ifstream record(world.Host("C:\\Program Files\\Orlisto\\orlisto.cfg"));
    std::stringstream text;
    text << record.rdbuf();
    EXPECT_NE(text.str().find("Install=C:\\Program Files\\Orlisto\\"), std::string::npos) << text.str();
    EXPECT_TRUE(std::filesystem::exists(world.Host("C:\\Program Files\\Orlisto\\orlisto.exe")));
    EXPECT_TRUE(std::filesystem::exists(world.Host("C:\\Program Files\\Orlisto\\setup.exe")));

    display->Click(window, kExitX, kExitY);
    EXPECT_EQ(program->Wait(10s), 0);

    // The installed copy opens on the uninstall page; Exit leaves the product installed.
    auto uninstall = Start("C:\\Program Files\\Orlisto\\setup.exe", {"/u"});
    const unsigned long uninstallWindow = MainWindow();
    display->WaitForChange(uninstallWindow, Image{}).SavePng(kShots / "11-uninstall.png");
    display->Click(uninstallWindow, kExitX, kExitY);
    EXPECT_EQ(uninstall->Wait(10s), 0);
    EXPECT_TRUE(std::filesystem::exists(world.Host("C:\\Program Files\\Orlisto\\orlisto.exe")));
}

// All through a large install the window takes the keyboard at once: Esc
// asks whether to stop the install within a second, every time it is
// pressed, and No lets the install go on to the finished page.
TEST_F(WizardOnScreen, TheWindowAnswersWithinASecondAllThroughALargeInstall)
{
    const LargeArchive archive = SampleArchiveWithALargeFile(32 << 20);
    world.PutDistribution(archive.bytes);
    auto program = Start("C:\\dist\\setup.exe");
    const unsigned long window = MainWindow();
    Image page = display->WaitForChange(window, Image{});
    for (const char* shot : {"action", "licence", "prerequisites", "destination", "ready"})
        page = KeyAndSettle(window, "Return", std::string("large-") + shot);

    display->Keys({"Return"});
    auto finished = [](const Image& shot) {
        return CountNear(shot, kPanelX + 88, kPanelY + 56, 200, 13, Rgb{255, 255, 255}) > 20;
    };
    int answers = 0;
    auto slowest = std::chrono::steady_clock::duration::zero();
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    while (!finished(display->Capture(window)) && std::chrono::steady_clock::now() < deadline) {
        const auto asked = std::chrono::steady_clock::now();
        display->Keys({"Escape"});
        const auto windows = display->WaitForWindows(kTitle, 2, 1s);
        if (windows.size() != 2) {
            // Esc that came on the finished page pressed Exit there.
            if (!program->Running() || finished(display->Capture(window)))
                break;
            FAIL() << "Esc had no answer within a second, after " << answers << " answers";
        }
        slowest = std::max(slowest, std::chrono::steady_clock::now() - asked);
        if (answers++ == 0) {
            display->CaptureScreen().SavePng(kShots / "large-stop-question.png");
            // The question's lines are broken to fit, its buttons on the screen.
            const auto box = display->GeometryOf(windows[0] == window ? windows[1] : windows[0]);
            EXPECT_LT(box.width, display->CaptureScreen().width);
        }
        display->Keys({"Escape"});  // No
        ASSERT_EQ(display->WaitForWindows(kTitle, 1).size(), 1u) << "the question stays";
    }
    std::cout << answers << " answers, the slowest after "
              << std::chrono::duration_cast<std::chrono::milliseconds>(slowest).count() << " ms\n";
    EXPECT_GE(answers, 3) << "the install ended before the window was asked";
    EXPECT_EQ(world.ReadFile("C:\\Program Files\\Orlisto\\" + archive.name).size(), archive.size);
    if (program->Running())
        display->Keys({"Return"});
    EXPECT_EQ(program->Wait(10s), 0);
}

// The install moves the gauge inside a click, without returning to the loop:
// each position must be on the screen before the handler goes on.
TEST_F(WizardOnScreen, GaugeIsDrawnAtOnceWhileTheHandlerRuns)
{
    world.PutSampleDistribution();
    ASSERT_TRUE(FltkView::OpenDisplay());
    FltkView view({[](const std::string&) { return std::nullopt; }, [](const std::string& path) { return path; }},
                  Artwork);
    TApplication application(world.services(), view);
    TForm1* form = application.CreateForm<TForm1>();
    Form1 = form;

    struct Seen {
        int percent;
        int filled;  // gauge pixels in the fore colour along a row the text leaves free
    };
    std::vector<Seen> seen;
    auto handler = [&] {
        const unsigned long window = MainWindow();
        form->PageNumber = 6;
        form->Btn1->SetVisible(false);
        form->ShowPage();
        form->Progress->SetMaxValue(20);
        for (int position : {0, 5, 13, 20}) {
            form->Progress->SetProgress(position);
            XSync(fl_display, False);  // what the view sent has reached the server
            const Image shot = display->Capture(window);
            shot.SavePng(kShots / ("09-progress-" + std::to_string(form->Progress->PercentDone()) + ".png"));
            const int row = kPanelY + 96 + 2;
            seen.push_back({form->Progress->PercentDone(),
                            CountNear(shot, kPanelX + 32, row, 329, 1, Rgb{159, 168, 176})});
        }
        form->Close();
    };
    Fl::add_timeout(0.3, [](void* data) { (*static_cast<decltype(handler)*>(data))(); }, &handler);
    application.Run();
    Form1 = nullptr;

    ASSERT_EQ(seen.size(), 4u);
    for (const Seen& s : seen)
        EXPECT_EQ(s.filled, 327 * s.percent / 100) << s.percent << "%";
}

// A destination below a file cannot be made: an error box, and the wizard
// stays on the ready page with Next to try again.
TEST_F(WizardOnScreen, FolderThatCannotBeMadeIsReportedInAnErrorBox)
{
    world.PutSampleDistribution();
    auto program = Start("C:\\dist\\setup.exe");
    const unsigned long window = MainWindow();
    Image page = display->WaitForChange(window, Image{});
    for (const char* shot : {"action", "licence", "prerequisites", "destination"})
        page = ClickAndSettle(window, kNextX, kNextY, std::string("error-") + shot);
    display->Click(window, kPathX, kPathY);
    display->Keys({"ctrl+a", "BackSpace"});
    display->Type("C:\\dist\\setup.exe\\Orlisto");
    ClickAndSettle(window, kNextX, kNextY, "error-ready");

    display->Click(window, kNextX, kNextY);
    const Image box = MessageBox(window, "error-cannot-create");
    EXPECT_GT(CountNear(box, 0, 0, box.width, box.height, kErrorRed), 20) << "no error icon";
    EXPECT_EQ(CountNear(box, 0, 0, box.width, box.height, kInformationBlue), 0);
    AnswerMessageBox();

    const Image after = display->WaitForChange(window, Image{});
    EXPECT_NE(DifferFromBackground(after, 400, 277, 471, 305), 0) << "the Next button has gone";
    EXPECT_FALSE(std::filesystem::exists(world.Host("C:\\Program Files\\Orlisto")));
    display->Click(window, kExitX, kExitY);
    EXPECT_EQ(program->Wait(10s), 0);
}

}  // namespace
