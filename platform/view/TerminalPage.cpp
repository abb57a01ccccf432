/*
 * Turns the visible controls of a page into lines of text. A visitor walks the control tree depth
 * first, adding up the offsets of the parents, and stores one block of lines with its pixel
 * position for each control that has something to show. Then the blocks are sorted from the top,
 * one-line blocks at about the same height are joined into a row, and pixel distances become
 * columns. The walk must be over before the lines are asked for, since the order and the margin
 * depend on all the blocks.
 */
#include "platform/view/TerminalPage.h"

#include "platform/util/Utf8.h"
#include "platform/vcl/Controls.h"

#include <algorithm>
#include <sstream>

namespace {

constexpr int kPixelsPerColumn = 7;  // the window's font, about
constexpr int kRowSlack = 6;         // controls whose tops differ less share a row
constexpr size_t kWrapColumns = 72;  // where a memo's lines are wrapped

struct Block {
    // In pixels from the page's corner, not from the parent's.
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
        // Lengths are code points, not bytes, and the 1 is the joining space: after 66 columns a
        // word of 5 still fits (72), one of 6 starts a new line. The check for an empty line keeps
        // an overlong first word from leaving a blank line above it.
        if (!line.empty() && util::CodePoints(line) + 1 + util::CodePoints(word) > kWrapColumns) {
            lines.push_back(line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    lines.push_back(line);  // an empty paragraph stays an empty line
}

class Collector : private ControlVisitor {
public:
    void Add(TControl& control, int parentX, int parentY)
    {
        // Returning here leaves out the children too, whatever their own visibility.
        if (!control.Visible())
            return;
        const int x = parentX + control.Left(), y = parentY + control.Top();
        // The Visit chosen by Accept fills this block, so it starts afresh for each control; if it
        // is still without lines afterwards, nothing is stored.
        block_ = {y, x, {}};
        control.Accept(*this);
        if (!block_.lines.empty())
            blocks_.push_back(std::move(block_));
        for (TControl* child : control.Controls())
            Add(*child, x, y);
    }

    std::vector<TerminalLine> Lines()
    {
        std::stable_sort(blocks_.begin(), blocks_.end(),
                         [](const Block& a, const Block& b) { return a.top < b.top; });
        // The leftmost block is column 0, so the differences cast to size_t below are never
        // negative.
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
                    const size_t used = util::CodePoints(row);
                    // A text that would run into the one before moves right: if its place is
                    // column 10 but 12 are used, it starts at 14, after two spaces.
                    if (!row.empty())
                        column = std::max(column, used + 2);
                    row.append(column > used ? column - used : 0, ' ');
                    row += blocks_[b].lines.front();
                }
                out.push_back({row});
            }
            i = end;
        }
        return out;
    }

private:
    void Visit(TLabel& label) override
    {
        block_.lines.push_back(label.Caption());
        // Ten characters in a box 140 pixels wide move right by (140 - 70) / 2 = 35 pixels, or
        // five columns.
        if (!label.AutoSize && label.Alignment == TAlignment::Center)  // centred in its box
            block_.left +=
                (label.Width() - static_cast<int>(util::CodePoints(block_.lines.back())) * kPixelsPerColumn) / 2;
    }
    void Visit(TLMDBackPanel&) override {}  // shows only what is on it
    void Visit(TLMDMMButton&) override {}   // the buttons go with the commands, below the page
    void Visit(TRadioGroup& group) override
    {
        for (size_t i = 0; i < group.Items.size(); ++i)
            block_.lines.push_back(std::string("(") + (static_cast<int>(i) == group.ItemIndex() ? '*' : ' ') + ") " +
                                   group.Items[i]);
    }
    void Visit(TMemo& memo) override
    {
        std::istringstream paragraphs(memo.Text());
        std::string paragraph;
        // For a line that is empty or only carriage returns the search gives npos, and npos + 1
        // wraps to 0: an empty paragraph, which Wrap keeps as a blank line.
        while (std::getline(paragraphs, paragraph))
            Wrap(paragraph.substr(0, paragraph.find_last_not_of('\r') + 1), block_.lines);
        block_.memo = true;
    }
    void Visit(TLMDBrowseEdit& edit) override { block_.lines.push_back(edit.Name() + ": [" + edit.Text() + "]"); }
    void Visit(TCGauge& gauge) override { block_.lines.push_back(std::to_string(gauge.PercentDone()) + "%"); }
    void Visit(TLMDLImage& image) override
    {
        if (!image.Hint.empty())
            block_.lines.push_back("[" + image.Hint + "]");
    }

    Block block_;  // the control being visited
    std::vector<Block> blocks_;
};

}  // namespace

std::vector<TerminalLine> LayOutPage(TControl& page)
{
    Collector collector;
    // The page's own position and visibility are not looked at.
    for (TControl* control : page.Controls())
        collector.Add(*control, 0, 0);
    return collector.Lines();
}
