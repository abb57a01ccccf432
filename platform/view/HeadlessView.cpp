/*
 * Stands in for the window with text commands and recorded events. Given both streams, Run prints
 * the page, reads a command and works the model's controls with it until the form closes; without
 * them it returns at once and Ask uses queued answers. Posted tasks wait in a queue guarded by a
 * mutex and run on the thread that calls RunPostedTasks, directly or through RunWhile.
 */
#include "platform/view/HeadlessView.h"

#include "platform/util/AsciiCase.h"
#include "platform/vcl/Forms.h"
#include "platform/view/TerminalPage.h"

#include <chrono>
#include <iostream>
#include <utility>

// Keeps a gauge's position only when it differs from the last one kept: 0, 10, 10, 20 is stored as
// 0, 10, 20.
void HeadlessView::Changed(TControl& control)
{
    if (const auto* gauge = dynamic_cast<TCGauge*>(&control))
        if (gaugePositions.empty() || gaugePositions.back() != gauge->Progress())
            gaugePositions.push_back(gauge->Progress());
}

void HeadlessView::ShowMessage(MessageKind kind, const std::string& title, const std::string& text)
{
    messages.push_back({kind, title, text});
    if (output_ != nullptr)
        *output_ << "[" << title << "] " << text << "  (OK)\n";
}

bool HeadlessView::Ask(const std::string& title, const std::string& text)
{
    messages.push_back({MessageKind::Question, title, text});
    if (output_ != nullptr && commands_ != nullptr) {
        *output_ << "[" << title << "] " << text << "  (y = Yes, n = No) > " << std::flush;
        std::string line;
        // Only a first letter of y or n, in lower case, ends the loop. At the end of the input the
        // line does not begin with y, which means No.
        while (std::getline(*commands_, line) && (line.empty() || (line[0] != 'y' && line[0] != 'n')))
            *output_ << "(y = Yes, n = No) > " << std::flush;
        return !line.empty() && line[0] == 'y';
    }
    // Holds the question open, still running posted tasks, while answerLater returns true.
    if (answerLater)
        RunWhile(answerLater);
    // With no answer queued, the question is taken as Yes.
    if (answers.empty())
        return true;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
}

void HeadlessView::Post(std::function<void()> task)
{
    {
        const std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    posted_.notify_one();
}

void HeadlessView::RunPostedTasks()
{
    for (;;) {
        std::function<void()> task;
        {
            const std::lock_guard lock(mutex_);
            if (tasks_.empty())
                return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        // Runs without the lock, so a task may itself call Post; what it posts is run in this same
        // call.
        task();
    }
}

void HeadlessView::RunWhile(const std::function<bool()>& busy)
{
    while (busy()) {
        RunPostedTasks();
        std::unique_lock lock(mutex_);
        // The wait ends after 100 ms at the latest, as busy can turn false without a post.
        // Checking tasks_ under the lock catches a task posted since the queue was emptied.
        posted_.wait_for(lock, std::chrono::milliseconds(100), [this] { return !tasks_.empty(); });
    }
}

namespace {

// The item of the group whose text begins with the letter, or -1.
int ItemByLetter(const TRadioGroup& group, char letter)
{
    // Only the item's letter is lowered, so the one passed in has to be lower case to match. The
    // first of two items with the same letter wins.
    for (size_t i = 0; i < group.Items.size(); ++i)
        if (!group.Items[i].empty() && util::AsciiLower(group.Items[i][0]) == letter)
            return static_cast<int>(i);
    return -1;
}

}  // namespace

// Prints a long text a screen at a time: Enter shows the next screen, any
// other line skips the rest and is the page's command. Printed once while it
// stays on the screen.
void HeadlessView::PrintMemo(const std::vector<std::string>& lines)
{
    std::ostream& out = *output_;
    if (lines == memoShown_) {
        out << "  (the text above)\n";
        return;
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        // Pauses only when more lines follow, so a text of exactly kScreenLines lines prints
        // without a stop.
        if (i > 0 && i % kScreenLines == 0) {
            out << "-- Enter for more, or a command --" << std::flush;
            std::string answer;
            if (!std::getline(*commands_, answer))
                return;
            if (!answer.empty()) {
                // Left for Run, which takes it instead of reading a line.
                command_ = answer;
                return;
            }
        }
        out << lines[i] << "\n";
    }
}

void HeadlessView::PrintPage(TForm& form, const std::vector<TLMDMMButton*>& buttons)
{
    *output_ << "\n== " << form.Caption() << " ==\n";
    std::vector<std::string> memo, memoOnPage;
    // Memo lines are gathered until another kind of line or the page's end, because PrintMemo
    // compares and pages the text as a whole. The exchange empties memo for the next run of lines.
    auto printMemo = [&] {
        if (!memo.empty())
            PrintMemo(memoOnPage = std::exchange(memo, {}));
    };
    for (const TerminalLine& line : LayOutPage(form)) {
        if (line.fromMemo) {
            memo.push_back(line.text);
            continue;
        }
        printMemo();
        *output_ << "  " << line.text << "\n";
    }
    printMemo();
    // A page without a memo clears this, so the text is printed in full when the reader returns to
    // it.
    memoShown_ = memoOnPage;
    for (const TLMDMMButton* button : buttons)
        if (button != nullptr && button->Showing())
            *output_ << "  <" << button->Caption() << ">";
    *output_ << "\n";
}

void HeadlessView::Run(TForm& form)
{
    if (commands_ == nullptr || output_ == nullptr)
        return;
    auto* next = FindControl<TLMDMMButton>(form, [](const TLMDMMButton& b) { return b.Default; });
    auto* cancel = FindControl<TLMDMMButton>(form, [](const TLMDMMButton& b) { return b.Cancel; });
    auto* choice = FindControl<TRadioGroup>(form, [](const TRadioGroup&) { return true; });
    auto* path = FindControl<TLMDBrowseEdit>(form, [](const TLMDBrowseEdit&) { return true; });

    std::string prompt = "n = Next, x = Exit";
    if (choice != nullptr) {
        std::string letters, items;
        // Items Typical and Custom would give "t/c = Typical/Custom".
        for (const std::string& item : choice->Items) {
            letters += (letters.empty() ? "" : "/") + item.substr(0, 1);
            items += (items.empty() ? "" : "/") + item;
        }
        prompt += ", " + util::AsciiLower(letters) + " = " + items;
    }
    if (path != nullptr)
        prompt += ", d PATH = destination";

    while (!form.Closed()) {
        PrintPage(form, {next, cancel});
        *output_ << prompt << " > " << std::flush;
        std::string line;
        if (command_)
            line = *std::exchange(command_, std::nullopt);
        else if (!std::getline(*commands_, line)) {
            // The end of the input leaves as the cancel button does, or as
            // the window's close box does when there is none.
            if (cancel != nullptr)
                cancel->Click();
            // The click may already have closed the form; if not, it is closed here, since no more
            // commands can come.
            if (!form.Closed())
                form.Close();
            break;
        }
        // n and x are tried before the items' letters. "d C:\Games" sets the path to C:\Games. A
        // line that fits nothing changes nothing, and the page is printed again.
        if (line == "n" && next != nullptr && next->Showing())
            next->Click();
        else if (line == "x" && cancel != nullptr)
            cancel->Click();
        else if (line.size() == 1 && choice != nullptr && ItemByLetter(*choice, line[0]) >= 0)
            choice->SetItemIndex(ItemByLetter(*choice, line[0]));
        else if (line.rfind("d ", 0) == 0 && path != nullptr)
            path->SetText(line.substr(2));
    }
}
