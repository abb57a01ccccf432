/*
 * Drives the setup wizard through its form and reads back the visible page, captions, messages and
 * files in a simulated machine, the TestWorld. A test lays out files first, because the form has
 * already looked for its archive when Start returns it; the test then clicks buttons and checks
 * the result. Tests of the program's whole run call Project1 instead and look at its return value,
 * the view's messages and what is left behind. VisiblePage reads the panels themselves, so the
 * page on screen is checked apart from the form's own PageNumber.
 */
#include "install/PrivateFolder.h"
#include "support/Distribution.h"
#include "support/Forwarding.h"
#include "support/TestWorld.h"
#include "support/ZipMaker.h"

#include <gtest/gtest.h>

namespace {

// A single member whose one byte is no real container: enough for the form to start and page
// through, while an install from it fails.
const std::string kArchive = MakeZip({{"license.cry", "x"}});

// Gives the number of the one visible page, or 0 when none shows. With pages 2 and 5 both visible,
// shown goes 0, 2, -1, and it stays -1 from there, since a non-zero value never turns back into a
// page number.
int VisiblePage(const TForm1& form)
{
    // The numbers are written out because they have a gap: there is no panel for page 9.
    const std::pair<int, TLMDBackPanel*> pages[] = {{1, form.MPanel1}, {2, form.MPanel2}, {3, form.MPanel3},
                                                    {4, form.MPanel4}, {5, form.MPanel5}, {6, form.MPanel6},
                                                    {7, form.MPanel7}, {8, form.MPanel8}, {10, form.MPanel10}};
    int shown = 0;
    for (const auto& [number, panel] : pages)
        if (panel->Visible())
            shown = shown == 0 ? number : -1;  // -1: more than one page shows
    return shown;
}

// What must show after a given number of clicks: the page, and the caption Btn1 has there.
struct Step {
    int page;
    std::string caption;
};

// Follows the default choices from welcome to ready. Page numbers are not in walking order: page
// 10 comes between the licence (3) and the destination (4).
TEST(Wizard, InstallPathWalksThePagesWithTheirCaptions)
{
    TestWorld world;
    world.PutDistribution(kArchive);
    TForm1* form = world.Start();
    const Step expected[] = {{1, "Next >>"}, {2, "Next >>"}, {3, "Agree"}, {10, "Next"}, {4, "Next"}, {5, "Next"}};
    // The opening page is checked before any click, so i is also the number of clicks made: six
    // steps take five clicks.
    for (size_t i = 0; i < std::size(expected); ++i) {
        if (i > 0)
            form->Btn1->Click();
        EXPECT_EQ(VisiblePage(*form), expected[i].page) << "step " << i;
        EXPECT_EQ(form->PageNumber, expected[i].page);
        EXPECT_EQ(form->Btn1->Caption(), expected[i].caption) << "page " << expected[i].page;
        // Enter presses the main button, Esc Exit.
        EXPECT_EQ(form->EnterButton(), form->Btn1) << "page " << expected[i].page;
        EXPECT_EQ(form->EscapeButton(), form->LMDMMButton2) << "page " << expected[i].page;
    }
    // The ready page repeats the destination, here the preset folder, as the walk never changed
    // it.
    EXPECT_EQ(form->DD->Caption(), "C:\\Program Files\\Orlisto");
    EXPECT_TRUE(world.view.messages.empty());

    // The archive holds no product: the install fails and leaves Exit alone, which Enter presses.
    form->Btn1->Click();
    // Enter passes to Exit only once Btn1 is hidden, so the check below would mean nothing if this
    // one failed.
    ASSERT_FALSE(form->Btn1->Showing());
    EXPECT_EQ(form->EnterButton(), form->LMDMMButton2);
}

TEST(Wizard, UninstallChoiceSkipsStraightToTheUninstallPage)
{
    TestWorld world;
    world.PutDistribution(kArchive);
    TForm1* form = world.Start();
    form->Btn1->Click();
    // The form opens with item 0, install; without this line the next click would lead to the
    // licence page.
    form->Action->SetItemIndex(1);
    form->Btn1->Click();
    EXPECT_EQ(VisiblePage(*form), 8);
    EXPECT_EQ(form->Btn1->Caption(), "Uninstall");
}

// An index of -1 means that no item is chosen. Btn1 must then do nothing, rather than fall through
// to either install or uninstall.
TEST(Wizard, ActionPageWithoutAChoiceStays)
{
    TestWorld world;
    world.PutDistribution(kArchive);
    TForm1* form = world.Start();
    form->Btn1->Click();
    form->Action->SetItemIndex(-1);
    form->Btn1->Click();
    EXPECT_EQ(VisiblePage(*form), 2);
    EXPECT_EQ(form->Btn1->Caption(), "Next >>");
}

// One text typed as the destination: page is 4 when it is refused and 5 when it is accepted, and
// messages is the exact list shown.
struct DestinationCase {
    std::string path;
    int page;
    std::vector<std::string> messages;
};

// The form checks for the empty string and nothing more: a single blank or a relative path moves
// on to page 5 without a message.
TEST(Wizard, DestinationIsRefusedOnlyWhenEmpty)
{
    const DestinationCase cases[] = {
        {"", 4, {"Please select destination directory."}},
        {" ", 5, {}},
        {"relative\\folder", 5, {}},
        {"D:\\Nowhere\\Orlisto", 5, {}},
    };
    for (const DestinationCase& c : cases) {
        TestWorld world;
        world.PutDistribution(kArchive);
        TForm1* form = world.Start();
        // Four clicks lead from page 1 over 2, 3 and 10 to page 4, the destination.
        for (int i = 0; i < 4; ++i)
            form->Btn1->Click();
        form->DPath->SetText(c.path);
        form->Btn1->Click();
        EXPECT_EQ(VisiblePage(*form), c.page) << "[" << c.path << "]";
        // The text must stay as typed, neither trimmed nor put back to the preset folder, whether
        // it was refused or not.
        EXPECT_EQ(form->DPath->Text(), c.path);
        EXPECT_EQ(world.MessageTexts(), c.messages) << "[" << c.path << "]";
        // DD is compared only for an accepted path, since a refused one never gets to the ready
        // page.
        if (c.page == 5) {
            EXPECT_EQ(form->DD->Caption(), c.path);
        }
        for (const auto& message : world.view.messages)
            EXPECT_EQ(message.kind, MessageKind::Information);
    }
}

// The arguments leave out the program's own path, which the test puts in front.
struct CommandLineCase {
    std::vector<std::string> arguments;
    int page;
    std::string caption;
};

// The comparison is case-sensitive and takes the argument whole, so "/U" and "/u " with a trailing
// blank open the welcome page. Its position counts too: "/u" behind another argument, even an
// empty one, is ignored, while anything behind a leading "/u" does no harm.
TEST(Wizard, OnlyAnExactFirstArgumentSlashUOpensTheUninstallPage)
{
    const CommandLineCase cases[] = {
        {{}, 1, "Next >>"},
        {{"/u"}, 8, "Uninstall"},
        {{"/u", "extra"}, 8, "Uninstall"},
        {{"/U"}, 1, "Next >>"},
        {{"-u"}, 1, "Next >>"},
        {{"/u "}, 1, "Next >>"},
        {{"x", "/u"}, 1, "Next >>"},
        {{"", "/u"}, 1, "Next >>"},
    };
    for (const CommandLineCase& c : cases) {
        // Element 0 is the program's path, as in argv, so the case {"/u", "extra"} becomes a list
        // of three with "/u" at index 1.
        std::vector<std::string> arguments = {"C:\\dist\\setup.exe"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        TestWorld world(arguments);
        world.PutDistribution(kArchive);
        TForm1* form = world.Start();
        // A label for failure messages; the first case has no arguments, so element 0 cannot be
        // read there.
        const std::string shown = c.arguments.empty() ? "(none)" : c.arguments[0];
        EXPECT_EQ(VisiblePage(*form), c.page) << shown;
        EXPECT_EQ(form->Btn1->Caption(), c.caption) << shown;
    }
}

// The world is left without a distribution. Install and uninstall starts must end alike: return
// value 0, one message and no work folder.
TEST(Wizard, MissingArchiveEndsTheProgramWithOneMessage)
{
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"C:\\dist\\setup.exe"}, std::vector<std::string>{"C:\\dist\\setup.exe", "/u"}}) {
        TestWorld world(arguments);
        EXPECT_EQ(Project1(world.services(), world.view), 0);
        // Stops the test here if the count is wrong, because the lines below index the first
        // message.
        ASSERT_EQ(world.view.messages.size(), 1u);
        EXPECT_EQ(world.view.messages[0].kind, MessageKind::Information);
        EXPECT_EQ(world.view.messages[0].text, "INTERNAL ERROR E00");
        EXPECT_EQ(world.view.messages[0].title, "Orlisto");  // no window yet: the application's title
        EXPECT_FALSE(std::filesystem::exists(world.Host(world.services().system->TempPath() + "orlinst")));
    }
}

// A window closed before its first show has made no work folder: its close
// leaves the current folder, the user's own, as it was.
TEST(Wizard, ClosedBeforeItsFirstShowItDeletesNothing)
{
    TestWorld world;
    world.WriteFile("C:\\dist\\notes.txt", "the user's own");
    // With the user's folder current, a wildcard delete under an empty work folder name would
    // resolve to this folder and take notes.txt with it.
    ASSERT_TRUE(world.services().system->SetCurrentFolder("C:\\dist"));
    TForm1* form = world.Start();
    ASSERT_TRUE(form->StopFlag);  // no archive: the entry would end here
    form->Close();
    EXPECT_EQ(world.ReadFile("C:\\dist\\notes.txt"), "the user's own");
}

TEST(Wizard, EntryRunsTheWizardAndReturnsZero)
{
    TestWorld world;
    world.PutDistribution(kArchive);
    EXPECT_EQ(Project1(world.services(), world.view), 0);
    EXPECT_TRUE(world.view.messages.empty());
    // The global form pointer must be null again after the run, so that a later run in the same
    // process finds no stale form.
    EXPECT_EQ(Form1, nullptr);
}

// The test holds the setup lock itself to play the first program, so the lock has to refuse a
// second holder even within one process. Install and uninstall starts must both be turned away.
TEST(Wizard, ASecondSetupSaysOneRunsAndEndsTouchingNothing)
{
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"C:\\dist\\setup.exe"}, std::vector<std::string>{"C:\\dist\\setup.exe", "/u"}}) {
        TestWorld world(arguments);
        world.PutDistribution(kArchive);
        const std::string workFolder = world.services().system->TempPath() + "orlinst";
        auto running = world.services().system->LockSetup();  // the first setup program
        ASSERT_NE(running, nullptr);
        EXPECT_EQ(Project1(world.services(), world.view), 0);
        EXPECT_EQ(world.view.messages,
                  (std::vector<HeadlessView::Message>{
                      {MessageKind::Information, "Orlisto", "The Orlisto setup program is already running."}}));
        EXPECT_EQ(Form1, nullptr);
        EXPECT_FALSE(std::filesystem::exists(world.Host(workFolder)));

        // Once the first has ended, the next start runs; it lets go at its end.
        running.reset();
        // The view keeps its messages from run to run; without this the earlier one would fail the
        // check below.
        world.view.messages.clear();
        EXPECT_EQ(Project1(world.services(), world.view), 0);
        EXPECT_TRUE(world.view.messages.empty());
        // The lock can be had again, so the run has released its own. The one returned here is a
        // temporary and goes at the end of the statement.
        EXPECT_NE(world.services().system->LockSetup(), nullptr);
    }
}

// For a program in a drive root the folder comes out with two backslashes, as does the archive's
// path built from it. The file written as C:\orlinst.ilb must still be found through that form,
// which the member count of 1 proves.
TEST(Wizard, ProgramInADriveRootFindsItsArchive)
{
    TestWorld world({"C:\\setup.exe"});
    world.WriteFile("C:\\orlinst.ilb", kArchive);
    std::filesystem::copy_file(BuiltDistributionFile("UnzDll.dll"), world.Host("C:\\UnzDll.dll"));
    TForm1* form = world.Start();
    EXPECT_FALSE(form->StopFlag);
    EXPECT_EQ(form->ProgramFolder, "C:\\\\");
    EXPECT_EQ(form->Zip->ZipFileName(), "C:\\\\orlinst.ilb");
    EXPECT_EQ(form->Zip->Count(), 1);
}

TEST(Wizard, ShowSetsTheStartMenuFolderAndMakesNoWorkFolder)
{
    TestWorld world;
    world.PutDistribution(kArchive);
    TForm1* form = world.Start();
    EXPECT_EQ(form->WorkFolder, "");
    // The wildcard covers a work folder with any suffix, so the check does not depend on how one
    // is named.
    EXPECT_TRUE(world.services().files->List(WorkFoldersParent(world.services()) + "orlinst*").empty());
    EXPECT_EQ(form->StartMenuFolder, *world.services().system->SpecialFolder(sys::kCsidlPrograms) + "\\Orlisto\\");
    EXPECT_EQ(world.Host(form->StartMenuFolder).parent_path().filename(), "Programs");
}

// A shell that cannot name the Programs folder.
class NoProgramsFolder : public ForwardingSystem {
public:
    using ForwardingSystem::ForwardingSystem;
    // Answers nothing for any folder asked for, not just Programs; the other calls still reach the
    // real system.
    std::optional<std::string> SpecialFolder(int) override { return std::nullopt; }
};

// No folder at all, rather than one relative to the current drive's root,
// where shortcuts could land in any folder, the product's own included.
TEST(Wizard, UnnamedProgramsFolderGivesNoStartMenuFolder)
{
    TestWorld world;
    world.PutDistribution(kArchive);
    NoProgramsFolder system(*world.services().system);
    // The wrapper already holds its reference to the real system, so the swap cannot make it
    // forward to itself. It has to happen before Start, which sets the start menu folder.
    world.services().system = &system;
    TForm1* form = world.Start();
    EXPECT_EQ(form->StartMenuFolder, "");
    EXPECT_TRUE(world.view.messages.empty());
}

// Zero to five clicks stop on pages 1, 2, 3, 10, 4 and 5; a sixth would start the install.
TEST(Wizard, ExitClosesOnEveryPage)
{
    for (int clicks = 0; clicks <= 5; ++clicks) {
        TestWorld world;
        world.PutDistribution(kArchive);
        TForm1* form = world.Start();
        for (int i = 0; i < clicks; ++i)
            form->Btn1->Click();
        form->LMDMMButton2->Click();
        EXPECT_TRUE(form->Closed()) << clicks;
    }
}

// Closing deletes what an install puts into its work folder, whatever its
// attributes, and then the folder; never anything else found there.
TEST(Wizard, ClosingRemovesWhatTheInstallPutIntoTheWorkFolderAndNothingElse)
{
    for (const bool stranger : {false, true}) {
        SCOPED_TRACE(stranger ? "with a file of another program" : "only the install's files");
        TestWorld world;
        world.PutDistribution(kArchive);
        TForm1* form = world.Start();
        sys::FileSystem& files = *world.services().files;
        // Showing the form makes no work folder, so the test makes one and hands it to the form in
        // place of an install.
        form->WorkFolder = NewWorkFolder(world.services());
        ASSERT_NE(form->WorkFolder, "");
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        EXPECT_EQ(form->WorkFolder.rfind(WorkFoldersParent(world.services()) + "orlinst-", 0), 0u);
        // Windows refuses to delete a read-only file, so closing has to deal with the attributes
        // of license.cry first.
        const std::pair<const char*, uint32_t> ours[] = {
            {"license.cry", sys::kAttrReadOnly | sys::kAttrHidden}, {"orlistot.cry", 0}, {"~unzdll.tmp", 0}};
        for (const auto& [name, attributes] : ours) {
            world.WriteFile(form->WorkFolder + name, "data");
            ASSERT_TRUE(files.SetAttributes(form->WorkFolder + name, attributes));
        }
        if (stranger)
            world.WriteFile(form->WorkFolder + "notes.txt", "keep");
        form->LMDMMButton2->Click();
        EXPECT_TRUE(world.view.messages.empty());
        for (const auto& [name, attributes] : ours)
            EXPECT_FALSE(files.Exists(form->WorkFolder + name)) << name;
        // The folder must outlive the close exactly when another program's file is in it.
        EXPECT_EQ(files.DirectoryExists(form->WorkFolder), stranger);
        if (stranger)
            EXPECT_EQ(world.ReadFile(form->WorkFolder + "notes.txt"), "keep");
    }
}

TEST(Wizard, FormDescriptionOpensOnTheWelcomePage)
{
    TestWorld world;
    world.PutDistribution(kArchive);
    TForm1* form = world.Start();
    EXPECT_EQ(form->Caption(), "Orlisto - setup");
    EXPECT_EQ(form->Width(), 560);
    EXPECT_EQ(form->Height(), 310);
    EXPECT_EQ(form->Action->ItemIndex(), 0);
    EXPECT_EQ(form->DPath->Text(), "C:\\Program Files\\Orlisto");
    // The 43 trailing blanks belong to the caption; a comparison without them would fail.
    EXPECT_EQ(form->Label3->Caption(), " Setup is ready for installation." + std::string(43, ' '));
    EXPECT_TRUE(form->Label3->Font().Underline);
    EXPECT_NE(form->Memo2->Text().find("LICENSE"), std::string::npos);
    // The pages lie on top of each other at one spot of the same parent, so showing one depends on
    // hiding the rest.
    for (TLMDBackPanel* panel : {form->MPanel1, form->MPanel2, form->MPanel3, form->MPanel4, form->MPanel5,
                                 form->MPanel6, form->MPanel7, form->MPanel8, form->MPanel10}) {
        EXPECT_EQ(panel->Parent(), form->LMDBackPanel1);
        EXPECT_EQ(panel->Left(), 157);
        EXPECT_EQ(panel->Top(), 41);
        EXPECT_EQ(panel->Color(), 5656135);
        EXPECT_EQ(panel->BevelOuter, panel == form->MPanel10 ? TBevel::None : TBevel::Lowered);
    }
}

// Number 9 falls into the gap between the panels: ShowPage must hide the page shown before and put
// none in its place, and Btn1 must leave the number alone.
TEST(Wizard, UnknownPageNumberHidesEveryPage)
{
    TestWorld world;
    world.PutDistribution(kArchive);
    TForm1* form = world.Start();
    form->PageNumber = 9;
    form->ShowPage();
    EXPECT_EQ(VisiblePage(*form), 0);
    form->Btn1->Click();  // no step for this page
    EXPECT_EQ(form->PageNumber, 9);
}

}  // namespace
