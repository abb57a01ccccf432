#pragma once

#include "platform/view/View.h"

#include <iosfwd>
#include <vector>

// A view without a window. Message boxes are recorded and answered OK at
// once; every change of the gauge's position is recorded, so tests see what
// the user would have seen. Run reads simple commands from a stream and
// prints the page, for a terminal demo.
class HeadlessView : public View {
public:
    struct Message {
        MessageKind kind;
        std::string title;
        std::string text;
        bool operator==(const Message&) const = default;
    };

    HeadlessView() = default;
    HeadlessView(std::istream& commands, std::ostream& output) : commands_(&commands), output_(&output) {}

    void Changed(TControl& control) override;
    void ShowMessage(MessageKind kind, const std::string& title, const std::string& text) override;
    void Run(TForm& form) override;

    std::vector<Message> messages;
    std::vector<int> gaugePositions;  // each position the gauge was set to

private:
    void PrintPage(TForm& form);

    std::istream* commands_ = nullptr;
    std::ostream* output_ = nullptr;
};
