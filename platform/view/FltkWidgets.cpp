/*
 * Paints the model's controls as FLTK widgets and passes the user's actions back to them. Each
 * widget class holds a reference to its control and, where it has pictures, plain pointers to
 * them, so both must outlive the widget. The draw methods read colours, fonts and captions afresh,
 * while Sync copies over what FLTK stores itself, such as a label's width, the chosen radio button
 * or a field's text. User actions go the other way, through callbacks or handle, to the control's
 * Click or setter.
 */
#include "platform/view/FltkWidgets.h"

#include <FL/Fl.H>
#include <FL/Fl_Round_Button.H>
#include <FL/fl_draw.H>

#include <png.h>

#include <algorithm>
#include <cstring>

// Works in two steps through libpng's simplified interface, the header first and then the pixels.
// Bytes that are no PNG, an empty string included, fail at the first step and give null.
Picture DecodePicture(const std::string& pngBytes)
{
    png_image image;
    // libpng refuses the structure unless it is zeroed and carries the version.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, pngBytes.data(), pngBytes.size()))
        return nullptr;
    const bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    // Asking for 8-bit RGB or RGBA makes libpng convert palette, grey and 16-bit pictures, so the
    // depth given to FLTK below is 3 or 4. A 10 by 10 picture with alpha takes 400 bytes.
    image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    // Must come from new[], as FLTK releases an array it owns with delete[].
    auto* pixels = new uchar[PNG_IMAGE_SIZE(image)];
    if (!png_image_finish_read(&image, nullptr, pixels, 0, nullptr)) {
        png_image_free(&image);
        delete[] pixels;
        return nullptr;
    }
    auto picture = std::make_unique<Fl_RGB_Image>(pixels, static_cast<int>(image.width),
                                                  static_cast<int>(image.height), alpha ? 4 : 3);
    picture->alloc_array = 1;  // the image frees its pixels
    return picture;
}

Fl_Color ToFlColor(TColor color)
{
    return fl_rgb_color(static_cast<uchar>(RedOf(color)), static_cast<uchar>(GreenOf(color)),
                        static_cast<uchar>(BlueOf(color)));
}

namespace {

Fl_Font FlFont(const TFont& font)
{
    return font.Bold ? FL_HELVETICA_BOLD : FL_HELVETICA;
}

// The sign is dropped: heights of -11 and 11 both give size 11.
Fl_Fontsize FlSize(const TFont& font)
{
    // A negative height is the character height in pixels.
    return font.Height < 0 ? -font.Height : font.Height;
}

// A lowered bevel one pixel wide: shadow above and left, light below and right.
void DrawLoweredBevel(int x, int y, int w, int h, Fl_Color shadow)
{
    // The light lines come last and so own the top right and bottom left corners. With x 5 and w
    // 10 the columns run from 5 to 14.
    fl_color(shadow);
    fl_xyline(x, y, x + w - 1);
    fl_yxline(x, y, y + h - 1);
    fl_color(FL_WHITE);
    fl_xyline(x, y + h - 1, x + w - 1);
    fl_yxline(x + w - 1, y, y + h - 1);
}

}  // namespace

// Needed before measuring as well as drawing: fl_width, fl_height and fl_descent use the font last
// set, whichever widget set it.
void UseFont(const TFont& font)
{
    fl_font(FlFont(font), FlSize(font));
}

LabelWidget::LabelWidget(TLabel& label, int x, int y)
    : Fl_Widget(x, y, label.Width(), label.Height()), label_(label)
{
    LabelWidget::Sync();
}

// Fits an auto-sized label to its caption and keeps its height. The cast cuts the width to whole
// pixels, so one is added: a text 52.7 wide gives 53. Other labels need nothing here, as draw
// reads the caption itself.
void LabelWidget::Sync()
{
    if (!label_.AutoSize)
        return;
    UseFont(label_.Font());
    size(static_cast<int>(fl_width(label_.Caption().c_str())) + 1, label_.Height());
}

void LabelWidget::draw()
{
    if (!label_.Transparent) {
        fl_color(ToFlColor(label_.Color()));
        fl_rectf(x(), y(), w(), h());
    }
    UseFont(label_.Font());
    const std::string text = label_.Caption();
    const int width = static_cast<int>(fl_width(text.c_str()));
    // A label 100 wide with a text 40 wide starts it 30 in. A text wider than the label gives a
    // negative offset, and the clip below cuts both ends.
    const int left = label_.Alignment == TAlignment::Center ? x() + (w() - width) / 2 : x();
    const int baseline = y() + fl_height() - fl_descent();
    fl_push_clip(x(), y(), w(), h());
    fl_color(ToFlColor(label_.Font().Color));
    fl_draw(text.c_str(), static_cast<int>(text.size()), left, baseline);
    // The underline runs under the whole caption, trailing blanks included.
    if (label_.Font().Underline)
        fl_xyline(left, baseline + 1, left + width - 1);
    fl_pop_clip();
}

// Fl_Group's constructor makes the panel the current group, so widgets built next become its
// children until the caller calls end().
PanelWidget::PanelWidget(TLMDBackPanel& panel, int x, int y, const Fl_RGB_Image* picture)
    : Fl_Group(x, y, panel.Width(), panel.Height()), panel_(panel), picture_(picture)
{
}

// Paints from back to front, controls last, or the background would cover them. The picture is not
// scaled, only clipped to the panel.
void PanelWidget::draw()
{
    if (picture_ != nullptr) {
        fl_push_clip(x(), y(), w(), h());
        const_cast<Fl_RGB_Image*>(picture_)->draw(x(), y());
        fl_pop_clip();
    } else {
        fl_color(ToFlColor(panel_.Color()));
        fl_rectf(x(), y(), w(), h());
    }
    if (panel_.BevelOuter == TBevel::Lowered)
        DrawLoweredBevel(x(), y(), w(), h(), fl_rgb_color(128, 128, 128));
    draw_children();
}

FaceButton::FaceButton(TLMDMMButton& button, int x, int y, const Fl_RGB_Image* face, const Fl_RGB_Image* down)
    : Fl_Button(x, y, button.Width(), button.Height()), button_(button), face_(face), down_(down)
{
    // Keyboard navigation passes over the button.
    clear_visible_focus();
    callback([](Fl_Widget*, void* data) { static_cast<TLMDMMButton*>(data)->Click(); }, &button_);
}

void FaceButton::draw()
{
    // value() is non-zero while the button is held. Without a pressed picture the face stays, and
    // without either a plain raised or sunken box is drawn.
    const Fl_RGB_Image* picture = value() != 0 && down_ != nullptr ? down_ : face_;
    if (picture != nullptr) {
        fl_push_clip(x(), y(), w(), h());
        const_cast<Fl_RGB_Image*>(picture)->draw(x(), y());
        fl_pop_clip();
    } else {
        draw_box(value() != 0 ? FL_DOWN_BOX : FL_UP_BOX, ToFlColor(button_.Color()));
    }
    UseFont(button_.Font());
    fl_color(ToFlColor(button_.Font().Color));
    const int shift = value() != 0 ? 1 : 0;  // the caption sinks with the face
    // The final 0 turns off FLTK's @ symbols, so the caption is drawn as plain text.
    fl_draw(button_.Caption().c_str(), x() + shift, y() + shift, w(), h(), FL_ALIGN_CENTER, nullptr, 0);
}

RadioGroupWidget::RadioGroupWidget(TRadioGroup& group, int x, int y)
    : Fl_Group(x, y, group.Width(), group.Height()), group_(group)
{
    for (int i = 0; i < static_cast<int>(group.Items.size()); ++i) {
        const TRect place = group.ItemBounds(i);
        // Item places are relative to the group, FLTK's to the window. The new button joins this
        // group, which deletes it; items_ only points at it.
        auto* item = new Fl_Round_Button(x + place.Left, y + place.Top, place.Width, place.Height);
        item->copy_label(group.Items[static_cast<size_t>(i)].c_str());
        item->type(FL_RADIO_BUTTON);
        item->labelfont(FlFont(group.Font()));
        item->labelsize(FlSize(group.Font()));
        item->labelcolor(ToFlColor(group.Font().Color));
        item->callback(
            [](Fl_Widget* widget, void* data) {
                // items_ has the order of the model's Items, so the clicked widget's place in it
                // is the index to set.
                auto* self = static_cast<RadioGroupWidget*>(data);
                for (size_t n = 0; n < self->items_.size(); ++n)
                    if (self->items_[n] == widget)
                        self->group_.SetItemIndex(static_cast<int>(n));
            },
            this);
        items_.push_back(item);
    }
    end();
    RadioGroupWidget::Sync();
}

// An index that matches no item, such as -1, clears all the buttons. Setting value runs no
// callback, so this does not call SetItemIndex again.
void RadioGroupWidget::Sync()
{
    for (size_t i = 0; i < items_.size(); ++i)
        items_[i]->value(static_cast<int>(i) == group_.ItemIndex() ? 1 : 0);
}

void RadioGroupWidget::draw()
{
    fl_color(ToFlColor(group_.Color()));
    fl_rectf(x(), y(), w(), h());
    UseFont(group_.Font());
    const int middle = y() + fl_height() / 2;
    draw_box(FL_ENGRAVED_FRAME, x(), middle, w(), h() - (middle - y()), FL_BLACK);
    const std::string caption = group_.Caption();
    const int width = static_cast<int>(fl_width(caption.c_str()));
    fl_color(ToFlColor(group_.Color()));
    // Blanks out the frame's edge behind the caption.
    fl_rectf(x() + 8, y(), width, fl_height());
    fl_color(ToFlColor(group_.Font().Color));
    fl_draw(caption.c_str(), static_cast<int>(caption.size()), x() + 8, y() + fl_height() - fl_descent());
    draw_children();
}

MemoWidget::MemoWidget(TMemo& memo, int x, int y)
    : Fl_Text_Display(x, y, memo.Width(), memo.Height()), memo_(memo)
{
    buffer(&buffer_);
    box(memo.Border ? FL_DOWN_BOX : FL_FLAT_BOX);
    color(ToFlColor(memo.Color()));
    textcolor(ToFlColor(memo.Font().Color));
    textfont(FlFont(memo.Font()));
    textsize(FlSize(memo.Font()));
    wrap_mode(WRAP_AT_BOUNDS, 0);
    scrollbar_align(FL_ALIGN_RIGHT);
    MemoWidget::Sync();
}

// buffer_ is destroyed before the base class, whose destructor would still reach into it, so it is
// detached first.
MemoWidget::~MemoWidget()
{
    buffer(nullptr);
}

// An unchanged text is not loaded again, since replacing the buffer would drop the reader's
// selection.
void MemoWidget::Sync()
{
    if (memo_.Text() == shown_)
        return;
    // Kept with its carriage returns, so that it can equal the model's text next time; only the
    // copy is stripped.
    shown_ = memo_.Text();
    std::string text = shown_;
    std::erase(text, '\r');  // lines end in CR LF, as on Windows
    buffer_.text(text.c_str());
}

// The base class is built first and becomes the current group, so both member widgets join it. The
// button is a square as high as the field: 200 by 20 gives an input 180 wide and a button 20 wide
// at x + 180.
BrowseEditWidget::BrowseEditWidget(TLMDBrowseEdit& edit, int x, int y, Browse browse)
    : Fl_Group(x, y, edit.Width(), edit.Height()),
      edit_(edit),
      input_(x, y, edit.Width() - edit.Height(), edit.Height()),
      button_(x + edit.Width() - edit.Height(), y, edit.Height(), edit.Height(), "..."),
      browse_(std::move(browse))
{
    end();
    input_.color(ToFlColor(edit.Color()));
    input_.textcolor(ToFlColor(edit.Font().Color));
    input_.textfont(FlFont(edit.Font()));
    input_.textsize(FlSize(edit.Font()));
    // Each edit reaches the model at once, so the folder browser starts from what is typed.
    input_.when(FL_WHEN_CHANGED);
    input_.callback([](Fl_Widget*, void* data) {
        auto* self = static_cast<BrowseEditWidget*>(data);
        self->edit_.SetText(self->input_.value());
    }, this);
    button_.labelsize(FlSize(edit.Font()));
    button_.clear_visible_focus();
    button_.callback([](Fl_Widget*, void* data) {
        auto* self = static_cast<BrowseEditWidget*>(data);
        // No choice leaves the path as it was.
        if (auto chosen = self->browse_(self->edit_.Text()))
            self->edit_.SetText(*chosen);
    }, this);
    BrowseEditWidget::Sync();
}

// After typing, model and field already agree and nothing is set; setting the value would move the
// cursor.
void BrowseEditWidget::Sync()
{
    if (edit_.Text() != input_.value())
        input_.value(edit_.Text().c_str());
}

GaugeWidget::GaugeWidget(TCGauge& gauge, int x, int y)
    : Fl_Widget(x, y, gauge.Width(), gauge.Height()), gauge_(gauge)
{
}

void GaugeWidget::draw()
{
    fl_color(FL_BLACK);
    fl_rect(x(), y(), w(), h());
    const int innerX = x() + 1, innerY = y() + 1, innerW = w() - 2, innerH = h() - 2;
    // Keeps the bar inside its frame whatever the model reports.
    const int percent = std::clamp(gauge_.PercentDone(), 0, 100);
    // Rounded down: an inner width of 150 at 33 percent fills 49 pixels.
    const int filled = innerW * percent / 100;
    const Fl_Color fore = ToFlColor(gauge_.ForeColor), back = ToFlColor(gauge_.BackColor);
    fl_color(fore);
    fl_rectf(innerX, innerY, filled, innerH);
    fl_color(back);
    fl_rectf(innerX + filled, innerY, innerW - filled, innerH);
    // The percentage in the other part's colour, so it reads on both parts.
    const std::string text = std::to_string(percent) + "%";
    UseFont(gauge_.Font());
    // Both passes centre the text in the whole inner area, so its two parts line up; only clip and
    // colour differ. At 0 or 100 percent one clip is empty.
    fl_push_clip(innerX, innerY, filled, innerH);
    fl_color(back);
    fl_draw(text.c_str(), innerX, innerY, innerW, innerH, FL_ALIGN_CENTER, nullptr, 0);
    fl_pop_clip();
    fl_push_clip(innerX + filled, innerY, innerW - filled, innerH);
    fl_color(fore);
    fl_draw(text.c_str(), innerX, innerY, innerW, innerH, FL_ALIGN_CENTER, nullptr, 0);
    fl_pop_clip();
}

ImageWidget::ImageWidget(TLMDLImage& image, int x, int y, const Fl_RGB_Image* picture)
    : Fl_Widget(x, y, image.Width(), image.Height()), image_(image), picture_(picture)
{
}

void ImageWidget::draw()
{
    // A lowered bevel takes one pixel on each side, so the picture area loses two in width and
    // height.
    const int inset = image_.BevelOuter == TBevel::Lowered ? 1 : 0;
    if (picture_ != nullptr) {
        fl_push_clip(x() + inset, y() + inset, w() - 2 * inset, h() - 2 * inset);
        const_cast<Fl_RGB_Image*>(picture_)->draw(x() + inset, y() + inset);
        fl_pop_clip();
    }
    if (inset != 0)
        DrawLoweredBevel(x(), y(), w(), h(), ToFlColor(image_.ShadowColor));
}

int ImageWidget::handle(int event)
{
    switch (event) {
    case FL_ENTER:
        if (image_.Cursor() == TCursor::HandPoint)
            window()->cursor(FL_CURSOR_HAND);
        // Accepting the event makes this the widget under the mouse, which FLTK tells when the
        // pointer leaves.
        return 1;
    case FL_LEAVE:
        window()->cursor(FL_CURSOR_DEFAULT);
        return 1;
    // Accepting the press makes FLTK send the release here.
    case FL_PUSH:
        return 1;
    case FL_RELEASE:
        // Letting go outside the picture cancels the click.
        if (Fl::event_inside(this))
            image_.Click();
        return 1;
    default:
        return Fl_Widget::handle(event);
    }
}
