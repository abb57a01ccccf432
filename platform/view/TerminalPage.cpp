#include "platform/view/TerminalPage.h"

#include "platform/vcl/Controls.h"

#include <algorithm>
#include <sstream>

namespace {

constexpr int kPixelsPerColumn = 7;  // the window's font, about
constexpr int kRowSlack = 6;         // controls whose tops differ less share a row
constexpr size_t kWrapColumns = 72;  // where a memo's lines are wrapped

struct Block {
    int top, left;
    std::vector<std::string> lines;
    bool memo = false;
};

// Words of a paragraph on lines of at most kWrapColumns, a longer word alone.
void Wrap(const std::string& paragraph, std::vector<std::string>& lines)
{
    std::istringstream words(paragraph);
    std::string word, line;
    while (words >> word) {
        if (!line.empty() && line.size() + 1 + word.size() > kWrapColumns) {
            lines.push_back(line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    lines.push_back(line);  // an empty paragraph stays an empty line
}

class Collector {
public:
    explicit Collector(const std::function<std::string(const std::string&)>& toTerminal) : toTerminal_(toTerminal) {}

    void Add(const TControl& control, int parentX, int parentY)
    {
        if (!control.Visible())
            return;
        const int x = parentX + control.Left(), y = parentY + control.Top();
        int left = x;
        std::vector<std::string> lines;
        bool memo = false;
        if (const auto* edit = dynamic_cast<const TLMDBrowseEdit*>(&control)) {
            lines.push_back(control.Name() + ": [" + toTerminal_(edit->Text()) + "]");
        } else if (const auto* group = dynamic_cast<const TRadioGroup*>(&control)) {
            for (size_t i = 0; i < group->Items.size(); ++i)
                lines.push_back(std::string("(") + (static_cast<int>(i) == group->ItemIndex() ? '*' : ' ') + ") " +
                                toTerminal_(group->Items[i]));
        } else if (const auto* gauge = dynamic_cast<const TCGauge*>(&control)) {
            lines.push_back(std::to_string(gauge->PercentDone()) + "%");
        } else if (const auto* label = dynamic_cast<const TLabel*>(&control)) {
            lines.push_back(toTerminal_(control.Caption()));
            if (!label->AutoSize && label->Alignment == TAlignment::Center)  // centred in its box
                left = x + (control.Width() - static_cast<int>(lines.back().size()) * kPixelsPerColumn) / 2;
        } else if (dynamic_cast<const TLMDLImage*>(&control) != nullptr && !control.Hint.empty()) {
            lines.push_back("[" + toTerminal_(control.Hint) + "]");
        } else if (const auto* text = dynamic_cast<const TMemo*>(&control)) {
            std::istringstream paragraphs(toTerminal_(text->Text()));
            std::string paragraph;
            while (std::getline(paragraphs, paragraph))
                Wrap(paragraph.substr(0, paragraph.find_last_not_of('\r') + 1), lines);
            memo = true;
        }
        if (!lines.empty())
            blocks_.push_back({y, left, std::move(lines), memo});
        for (const TControl* child : control.Controls())
            Add(*child, x, y);
    }

    std::vector<TerminalLine> Lines()
    {
        std::stable_sort(blocks_.begin(), blocks_.end(),
                         [](const Block& a, const Block& b) { return a.top < b.top; });
        int margin = 0;
        if (!blocks_.empty())
            margin = std::min_element(blocks_.begin(), blocks_.end(), [](const Block& a, const Block& b) {
                         return a.left < b.left;
                     })->left;
        std::vector<TerminalLine> out;
        for (size_t i = 0; i < blocks_.size();) {
            // One row: the one-line blocks starting near the first one's top.
            size_t end = i + 1;
            if (blocks_[i].lines.size() == 1)
                while (end < blocks_.size() && blocks_[end].lines.size() == 1 &&
                       blocks_[end].top - blocks_[i].top < kRowSlack)
                    ++end;
            std::sort(blocks_.begin() + static_cast<long>(i), blocks_.begin() + static_cast<long>(end),
                      [](const Block& a, const Block& b) { return a.left < b.left; });
            if (end == i + 1) {
                const std::string indent(static_cast<size_t>((blocks_[i].left - margin) / kPixelsPerColumn), ' ');
                for (const std::string& line : blocks_[i].lines)
                    out.push_back({blocks_[i].memo ? line : indent + line, blocks_[i].memo});
            } else {
                std::string row;
                for (size_t b = i; b < end; ++b) {
                    size_t column = static_cast<size_t>((blocks_[b].left - margin) / kPixelsPerColumn);
                    if (!row.empty())
                        column = std::max(column, row.size() + 2);
                    row.resize(column, ' ');
                    row += blocks_[b].lines.front();
                }
                out.push_back({row});
            }
            i = end;
        }
        return out;
    }

private:
    const std::function<std::string(const std::string&)>& toTerminal_;
    std::vector<Block> blocks_;
};

}  // namespace

std::vector<TerminalLine> LayOutPage(const TControl& page, const std::function<std::string(const std::string&)>& toTerminal)
{
    Collector collector(toTerminal);
    for (const TControl* control : page.Controls())
        collector.Add(*control, 0, 0);
    return collector.Lines();
}
