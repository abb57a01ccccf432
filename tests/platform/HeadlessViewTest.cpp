// The terminal view drives any form by its default and cancel buttons, its
// choice and its path field, whatever they are named.
#include "platform/vcl/Forms.h"
#include "platform/view/HeadlessView.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace {

// A small form that logs what its controls were asked to do.
template <bool WithCancel>
class LoggingForm : public TForm {
public:
    explicit LoggingForm(TApplication& application) : TForm(application, "Small", 100, 100)
    {
        auto* go = Make<TLMDMMButton>(this, "Go", 0, 0, 10, 10);
        go->SetCaption("Go on");
        go->Default = true;
        go->OnClick = [this] { log.push_back("go"); };
        if (WithCancel) {
            auto* leave = Make<TLMDMMButton>(this, "Leave", 20, 0, 10, 10);
            leave->SetCaption("Leave");
            leave->Cancel = true;
            leave->OnClick = [this] {
                log.push_back("cancel");
                Close();
            };
        }
        choice = Make<TRadioGroup>(this, "Choice", 0, 20, 50, 50);
        choice->Items = {"Apple", "Pear"};
        choice->SetItemIndex(0);
        folder = Make<TLMDBrowseEdit>(this, "Folder", 0, 80, 50, 10);
    }

    std::vector<std::string> log;
    TRadioGroup* choice;
    TLMDBrowseEdit* folder;

protected:
    void FormClose() override { log.push_back("closed"); }
};

struct Outcome {
    std::vector<std::string> log;
    int item;
    std::string folder;
    std::string output;
};

// Runs a form in the terminal view over the commands; `read` takes what it
// needs of the form and of the output before the form ends.
template <class Form, class Read>
auto RunInTerminal(const std::string& commands, const Read& read)
{
    std::istringstream in(commands);
    std::ostringstream out;
    HeadlessView view(in, out);
    sys::Services services;
    TApplication application(services, view);
    auto* form = application.CreateForm<Form>();
    application.Run();
    return read(*form, out.str());
}

template <bool WithCancel>
Outcome RunWith(const std::string& commands)
{
    return RunInTerminal<LoggingForm<WithCancel>>(commands, [](const auto& form, const std::string& output) {
        return Outcome{form.log, form.choice->ItemIndex(), form.folder->Text(), output};
    });
}

}  // namespace

TEST(TerminalView, CommandsReachTheControlsByTheirRoles)
{
    const Outcome run = RunWith<true>("n\np\nd C:\\odd folder\nx\nn\n");
    EXPECT_EQ(run.log, (std::vector<std::string>{"go", "cancel", "closed"}));
    EXPECT_EQ(run.item, 1);
    EXPECT_EQ(run.folder, "C:\\odd folder");
    EXPECT_NE(run.output.find("<Go on>  <Leave>"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("a/p = Apple/Pear"), std::string::npos) << run.output;
}

TEST(TerminalView, TheEndOfInputLeavesByTheCancelButtonOrClosesTheForm)
{
    EXPECT_EQ(RunWith<true>("").log, (std::vector<std::string>{"cancel", "closed"}));
    // Without a cancel button "x" does nothing and the end of input closes the form.
    EXPECT_EQ(RunWith<false>("x\n").log, (std::vector<std::string>{"closed"}));
}

namespace {

// A page of the wizard's kind: two labels on one row, a picture with the
// label below it, and a long text.
class PageForm : public TForm {
public:
    explicit PageForm(TApplication& application) : TForm(application, "Page", 560, 310)
    {
        auto* page = Make<TLMDBackPanel>(this, "Page", 150, 40, 400, 230);
        auto label = [&](const char* caption, int left, int top) {
            Make<TLabel>(page, caption, left, top, 0, 13)->SetCaption(caption);
        };
        label("Required:", 16, 24);
        label("version 9.0", 107, 56);
        label("version 5.0", 150, 58);  // a little lower, and too close: pushed right
        auto* logo = Make<TLMDLImage>(page, "Logo", 120, 72, 78, 78);
        logo->Hint = "DirectX";
        label("installed", 115, 160);
        auto* memo = Make<TMemo>(page, "Memo", 8, 200, 381, 20);
        std::string text;
        for (int i = 1; i <= 45; ++i)
            text += "line " + std::to_string(i) + (i == 3 ? std::string(30, ' ') + std::string(100, 'w') + " end" : "") + "\r\n";
        memo->SetText(text);
        label("below the text", 8, 225);
        auto* go = Make<TLMDMMButton>(this, "Go", 400, 277, 71, 28);
        go->Default = true;
        auto* choice = Make<TRadioGroup>(page, "Choice", 300, 100, 50, 40);
        choice->Items = {"Apple", "Pear"};
        (void)go;
    }
};

std::string RunPage(const std::string& commands)
{
    return RunInTerminal<PageForm>(commands, [](const PageForm&, const std::string& output) { return output; });
}

}  // namespace

TEST(TerminalView, PageIsLaidOutInRowsWithItsPicturesNamed)
{
    const std::string page = RunPage("");
    const size_t required = page.find("  Required:\n");
    const size_t row = page.find("version 9.0  version 5.0\n");
    const size_t logo = page.find("[DirectX]");
    const size_t installed = page.find("installed\n");
    ASSERT_NE(required, std::string::npos) << page;
    ASSERT_NE(row, std::string::npos) << page;
    ASSERT_NE(logo, std::string::npos) << page;
    EXPECT_LT(required, row);
    EXPECT_LT(row, logo);
    EXPECT_LT(logo, installed);
    // The picture stands under its version line, as in the window.
    const size_t rowStart = page.rfind('\n', row) + 1, logoStart = page.rfind('\n', logo) + 1;
    EXPECT_EQ(logo - logoStart, row - rowStart + 2) << page;
}

TEST(TerminalView, LongTextIsShownAScreenAtATimeAndOnce)
{
    // Enter for the second screen; a command instead of the third, which
    // prints the page again.
    const std::string run = RunPage("\np\n");
    EXPECT_NE(run.find("line 38\n"), std::string::npos) << run;
    EXPECT_EQ(run.find("line 39\n"), std::string::npos) << run;
    EXPECT_EQ(run.find("line 1\n"), run.rfind("line 1\n")) << "the text was printed twice";
    EXPECT_NE(run.find("(the text above)"), std::string::npos) << run;
    // A long line is wrapped at a word.
    std::istringstream lines(run);
    for (std::string line; std::getline(lines, line);)
        EXPECT_LE(line.size(), 100u) << line;
    EXPECT_NE(run.find("\nline 3\n" + std::string(100, 'w') + "\nend\n"), std::string::npos) << run;
}
