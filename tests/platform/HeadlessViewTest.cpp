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

template <bool WithCancel>
Outcome RunWith(const std::string& commands)
{
    std::istringstream in(commands);
    std::ostringstream out;
    auto same = [](const std::string& text) { return text; };
    HeadlessView view(in, out, same, same);
    sys::Services services;
    TApplication application(services, view);
    auto* form = application.CreateForm<LoggingForm<WithCancel>>();
    application.Run();
    return {form->log, form->choice->ItemIndex(), form->folder->Text(), out.str()};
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
