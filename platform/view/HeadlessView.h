#pragma once

#include "platform/vcl/View.h"

#include <condition_variable>
#include <deque>
#include <iosfwd>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class TLMDMMButton;

// A view without a window. Message boxes are recorded and answered OK at
// once, questions with the answers given beforehand (Yes when there are
// none); every change of the gauge's position is recorded, so tests see what
// the user would have seen. Run reads simple commands from a stream and
// prints the page laid out as the window shows it, for a terminal demo; there
// a question is answered by a line that starts with y or n.
class HeadlessView : public View {
public:
    struct Message {
        MessageKind kind;
        std::string title;
        std::string text;
        bool operator==(const Message&) const = default;
    };

    HeadlessView() = default;
    // Texts go out and come in as the program holds them, in UTF-8.
    HeadlessView(std::istream& commands, std::ostream& output) : commands_(&commands), output_(&output) {}

    void Changed(TControl& control) override;
    void ShowMessage(MessageKind kind, const std::string& title, const std::string& text) override;
    bool Ask(const std::string& title, const std::string& text) override;
    void Run(TForm& form) override;
    void RunWhile(const std::function<bool()>& busy) override;
    void Post(std::function<void()> task) override;

    std::vector<Message> messages;    // questions too, as kind Question
    std::vector<int> gaugePositions;  // each position the gauge was set to
    std::deque<bool> answers;         // to the questions to come, in order
    // While it holds, a question stays open and the loop goes on under it,
    // posted tasks and all, as under a modal box: a question answered late.
    std::function<bool()> answerLater;

private:
    void PrintPage(TForm& form, const std::vector<TLMDMMButton*>& buttons);
    void PrintMemo(const std::vector<std::string>& lines);
    void RunPostedTasks();

    static constexpr size_t kScreenLines = 20;

    std::istream* commands_ = nullptr;
    std::ostream* output_ = nullptr;
    std::vector<std::string> memoShown_;  // the long text on the screen since it was printed
    std::optional<std::string> command_;  // given while a long text was printed
    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> tasks_;
};
