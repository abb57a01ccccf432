/*
 * Holds the behaviour of the control tree. The setters here store a value and call Changed, which
 * climbs to the root and, if that is a form, tells the application's view which control changed.
 * Parents keep plain pointers to their children and do not delete them.
 */
#include "platform/vcl/Controls.h"

#include "platform/vcl/Forms.h"

#include <algorithm>

TControl::TControl(TControl* parent, std::string name, int left, int top, int width, int height)
    : parent_(parent), name_(std::move(name)), left_(left), top_(top), width_(width), height_(height)
{
    if (parent_ != nullptr)
        parent_->children_.push_back(this);
}

TForm* TControl::Form()
{
    TControl* control = this;
    while (control->parent_ != nullptr)
        control = control->parent_;
    // Null when the topmost control is no form; Changed and Click both allow for that.
    return dynamic_cast<TForm*>(control);
}

void TControl::Changed()
{
    if (TForm* form = Form())
        form->Application().GetView().Changed(*this);
}

void TControl::SetCaption(const std::string& caption)
{
    caption_ = caption;
    Changed();
}

void TControl::SetVisible(bool visible)
{
    visible_ = visible;
    Changed();
}

bool TControl::Showing() const
{
    for (const TControl* control = this; control != nullptr; control = control->parent_)
        if (!control->visible_)
            return false;
    return true;
}

void TControl::SetColor(TColor color)
{
    color_ = color;
    Changed();
}

void TControl::SetFont(const TFont& font)
{
    font_ = font;
    Changed();
}

void TControl::SetFontColor(TColor color)
{
    font_.Color = color;
    Changed();
}

void TControl::Click()
{
    if (!OnClick)
        return;
    // Within a form, HandleEvent shows a standard exception that leaves the handler; without one
    // it reaches the caller of Click.
    if (TForm* form = Form())
        form->Application().HandleEvent(OnClick);
    else
        OnClick();
}

void TRadioGroup::SetItemIndex(int index)
{
    // An index outside Items becomes -1, no choice, so Items must be filled before an item is
    // selected.
    itemIndex_ = index >= 0 && index < static_cast<int>(Items.size()) ? index : -1;
    Changed();
}

TRect TRadioGroup::ItemBounds(int index) const
{
    // At least 1, so that an empty group does not divide by zero below.
    const int count = std::max<int>(1, static_cast<int>(Items.size()));
    const int captionHeight = -Font().Height + 2;
    const int inside = Height() - captionHeight - 5;
    const int itemHeight = inside / count;
    // Half of the pixels left over go above the first item. With height 100, font height -13 and 3
    // items, 80 pixels are inside, each item gets 26, and item 2 starts at 17 + 52 = 69.
    const int topMargin = captionHeight + 1 + (inside % count) / 2;
    return {8, topMargin + index * itemHeight, Width() - 16, itemHeight};
}

void TMemo::SetText(const std::string& text)
{
    text_ = text;
    Changed();
}

void TLMDBrowseEdit::SetText(const std::string& text)
{
    text_ = text;
    Changed();
}

void TCGauge::SetMaxValue(int value)
{
    max_ = value;
    Changed();
}

void TCGauge::SetProgress(int value)
{
    progress_ = value;
    Changed();
}

int TCGauge::PercentDone() const
{
    if (max_ <= min_)
        return 0;
    // Widened first, since a progress above about 21 million times 100 would overflow an int. The
    // fraction is dropped: 2 of 3 gives 66.
    return static_cast<int>((static_cast<long long>(progress_ - min_) * 100) / (max_ - min_));
}
