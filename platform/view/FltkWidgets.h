#pragma once

#include "platform/vcl/Controls.h"

#include <FL/Fl_Button.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Display.H>
#include <FL/Fl_Widget.H>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The FLTK widgets of the window's controls. Each draws from its control's
// model; Sync brings over what FLTK keeps itself (texts, selections). FLTK
// draws and edits UTF-8, the program's own text.

// A picture of the form's list, decoded from its PNG bytes; null when the
// list has no such picture.
using Picture = std::unique_ptr<Fl_RGB_Image>;
Picture DecodePicture(const std::string& pngBytes);

Fl_Color ToFlColor(TColor color);
// Sets FLTK's current font to the control's font.
void UseFont(const TFont& font);

// Anything that mirrors one control.
class ControlWidget {
public:
    virtual ~ControlWidget() = default;
    virtual Fl_Widget& Widget() = 0;
    virtual void Sync() {}
    // Drawn as soon as its control changes, not when the loop next runs.
    virtual bool DrawnAtOnce() const { return false; }
};

class LabelWidget : public Fl_Widget, public ControlWidget {
public:
    LabelWidget(TLabel& label, int x, int y);
    Fl_Widget& Widget() override { return *this; }
    void Sync() override;
    void draw() override;

private:
    TLabel& label_;
};

// Page panels and the window's background: a picture or a colour, with an
// optional lowered bevel, and their controls on top.
class PanelWidget : public Fl_Group, public ControlWidget {
public:
    PanelWidget(TLMDBackPanel& panel, int x, int y, const Fl_RGB_Image* picture);
    Fl_Widget& Widget() override { return *this; }
    void draw() override;

private:
    TLMDBackPanel& panel_;
    const Fl_RGB_Image* picture_;
};

// A push button whose face is a picture, another while it is held down.
class FaceButton : public Fl_Button, public ControlWidget {
public:
    FaceButton(TLMDMMButton& button, int x, int y, const Fl_RGB_Image* face, const Fl_RGB_Image* down);
    Fl_Widget& Widget() override { return *this; }
    void draw() override;

private:
    TLMDMMButton& button_;
    const Fl_RGB_Image* face_;
    const Fl_RGB_Image* down_;
};

// A framed group with its caption on the frame and one radio button an item.
class RadioGroupWidget : public Fl_Group, public ControlWidget {
public:
    RadioGroupWidget(TRadioGroup& group, int x, int y);
    Fl_Widget& Widget() override { return *this; }
    void Sync() override;
    void draw() override;

private:
    TRadioGroup& group_;
    std::vector<Fl_Button*> items_;
};

// A read-only text with word wrap and a vertical scroll bar.
class MemoWidget : public Fl_Text_Display, public ControlWidget {
public:
    MemoWidget(TMemo& memo, int x, int y);
    ~MemoWidget() override;
    Fl_Widget& Widget() override { return *this; }
    void Sync() override;

private:
    TMemo& memo_;
    Fl_Text_Buffer buffer_;
    std::string shown_;  // the model's text that the buffer holds
};

// A text field with a button beside it that opens the folder browser.
class BrowseEditWidget : public Fl_Group, public ControlWidget {
public:
    // browse: given the field's path, returns the chosen one, or nothing.
    using Browse = std::function<std::optional<std::string>(const std::string&)>;
    BrowseEditWidget(TLMDBrowseEdit& edit, int x, int y, Browse browse);
    Fl_Widget& Widget() override { return *this; }
    void Sync() override;

private:
    TLMDBrowseEdit& edit_;
    Fl_Input input_;
    Fl_Button button_;
    Browse browse_;
};

// The progress gauge: a framed bar with the percentage written across it.
class GaugeWidget : public Fl_Widget, public ControlWidget {
public:
    GaugeWidget(TCGauge& gauge, int x, int y);
    Fl_Widget& Widget() override { return *this; }
    // The install moves it inside a click, without returning to the loop.
    bool DrawnAtOnce() const override { return true; }
    void draw() override;

private:
    TCGauge& gauge_;
};

// A clickable picture in a lowered bevel; the control's cursor over it.
class ImageWidget : public Fl_Widget, public ControlWidget {
public:
    ImageWidget(TLMDLImage& image, int x, int y, const Fl_RGB_Image* picture);
    Fl_Widget& Widget() override { return *this; }
    void draw() override;
    int handle(int event) override;

private:
    TLMDLImage& image_;
    const Fl_RGB_Image* picture_;
};
