#pragma once

#include "platform/vcl/Graphics.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TForm;
class TLabel;
class TLMDBackPanel;
class TLMDMMButton;
class TRadioGroup;
class TMemo;
class TLMDBrowseEdit;
class TCGauge;
class TLMDLImage;

// What a view does with each kind of control. Views make and read controls
// through it, one function a kind, so that a new kind does not compile until
// every view handles it.
class ControlVisitor {
public:
    virtual void Visit(TLabel& label) = 0;
    virtual void Visit(TLMDBackPanel& panel) = 0;
    virtual void Visit(TLMDMMButton& button) = 0;
    virtual void Visit(TRadioGroup& group) = 0;
    virtual void Visit(TMemo& memo) = 0;
    virtual void Visit(TLMDBrowseEdit& edit) = 0;
    virtual void Visit(TCGauge& gauge) = 0;
    virtual void Visit(TLMDLImage& image) = 0;

protected:
    ~ControlVisitor() = default;
};

// A rectangle of the window, in the form's pixels.
struct TRect {
    int Left, Top, Width, Height;
};

// A control of the window: a plain model object whose property changes are
// passed to the window's view, which draws them (or, headless, records them).
class TControl {
public:
    TControl(TControl* parent, std::string name, int left, int top, int width, int height);
    virtual ~TControl() = default;
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;

    const std::string& Name() const { return name_; }
    TControl* Parent() const { return parent_; }
    const std::vector<TControl*>& Controls() const { return children_; }
    TForm* Form();
    // Calls the visitor's function for this control's kind.
    virtual void Accept(ControlVisitor& visitor) = 0;

    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    // Visible together with every control above it: on the screen.
    bool Showing() const;
    TColor Color() const { return color_; }
    void SetColor(TColor color);
    const TFont& Font() const { return font_; }
    void SetFont(const TFont& font);
    void SetFontColor(TColor color);
    TCursor Cursor() const { return cursor_; }
    // What the control is about, in words: for a view that cannot show it.
    std::string Hint;
    void SetCursor(TCursor cursor) { cursor_ = cursor; }

    // What a mouse click does; Click runs it as the class library does,
    // showing an error that escapes the handler in the standard error box.
    std::function<void()> OnClick;
    void Click();

protected:
    void Changed();

private:
    TControl* parent_;
    std::string name_;
    int left_, top_, width_, height_;
    std::vector<TControl*> children_;
    std::string caption_;
    bool visible_ = true;
    TColor color_ = clSilver;
    TFont font_;
    TCursor cursor_ = TCursor::Default;
};

// The first control of kind T at or below control, in the order they were
// made, that passes the test.
template <class T, class Test>
T* FindControl(TControl& control, const Test& test)
{
    if (auto* found = dynamic_cast<T*>(&control); found != nullptr && test(*found))
        return found;
    for (TControl* child : control.Controls())
        if (T* found = FindControl<T>(*child, test))
            return found;
    return nullptr;
}

class TLabel : public TControl {
public:
    using TControl::TControl;
    void Accept(ControlVisitor& visitor) override { visitor.Visit(*this); }
    bool Transparent = true;
    bool AutoSize = true;
    TAlignment Alignment = TAlignment::LeftJustify;
};

// Background panel: a colour or a picture, with an optional lowered bevel.
class TLMDBackPanel : public TControl {
public:
    using TControl::TControl;
    void Accept(ControlVisitor& visitor) override { visitor.Visit(*this); }
    TBevel BevelOuter = TBevel::None;
    int Picture = -1;  // index into the form's picture list, -1 for none
};

// Push button drawn with picture faces. A view without a mouse presses the
// form's default button to go on and its cancel button to leave.
class TLMDMMButton : public TControl {
public:
    using TControl::TControl;
    void Accept(ControlVisitor& visitor) override { visitor.Visit(*this); }
    int FacePicture = 1;
    int DownPicture = 2;
    bool Default = false;
    bool Cancel = false;
};

class TRadioGroup : public TControl {
public:
    using TControl::TControl;
    void Accept(ControlVisitor& visitor) override { visitor.Visit(*this); }
    std::vector<std::string> Items;
    int ItemIndex() const { return itemIndex_; }
    void SetItemIndex(int index);
    // Where an item's radio button lies, from the group's top left corner:
    // the items share the inside evenly, below the caption's line.
    TRect ItemBounds(int index) const;

private:
    int itemIndex_ = -1;
};

class TMemo : public TControl {
public:
    using TControl::TControl;
    void Accept(ControlVisitor& visitor) override { visitor.Visit(*this); }
    bool ReadOnly = false;
    bool VerticalScrollBar = false;
    bool Border = true;
    const std::string& Text() const { return text_; }
    void SetText(const std::string& text);

private:
    std::string text_;
};

// Text field with a button that opens a folder browser.
class TLMDBrowseEdit : public TControl {
public:
    using TControl::TControl;
    void Accept(ControlVisitor& visitor) override { visitor.Visit(*this); }
    const std::string& Text() const { return text_; }
    void SetText(const std::string& text);

private:
    std::string text_;
};

// The progress gauge: a bar filled to Progress of MinValue..MaxValue with the
// percentage written on it.
class TCGauge : public TControl {
public:
    using TControl::TControl;
    void Accept(ControlVisitor& visitor) override { visitor.Visit(*this); }
    TColor ForeColor = clBlack;
    TColor BackColor = clWhite;
    int MinValue() const { return min_; }
    int MaxValue() const { return max_; }
    int Progress() const { return progress_; }
    void SetMaxValue(int value);
    void SetProgress(int value);
    void AddProgress(int steps) { SetProgress(progress_ + steps); }
    int PercentDone() const;

private:
    int min_ = 0;
    int max_ = 100;
    int progress_ = 0;
};

// A clickable picture with a bevel.
class TLMDLImage : public TControl {
public:
    using TControl::TControl;
    void Accept(ControlVisitor& visitor) override { visitor.Visit(*this); }
    int Picture = -1;
    TBevel BevelOuter = TBevel::None;
    TColor ShadowColor = clBlack;
};
