#include "platform/view/FltkView.h"

#include "platform/vcl/Forms.h"
#include "platform/view/FltkWidgets.h"

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Native_File_Chooser.H>
#include <FL/fl_ask.H>
#include <FL/x.H>

namespace {

// The main window; closing it by its close box closes the form. Enter and
// Esc press the buttons the form gives them, as in a Windows wizard; Esc
// never closes the window by itself, as it would in FLTK.
class FormWindow : public Fl_Double_Window {
public:
    FormWindow(TForm& form, const Fl_RGB_Image* icon)
        : Fl_Double_Window(form.Width(), form.Height()), form_(form)
    {
        copy_label(form.Caption().c_str());
        size_range(form.Width(), form.Height(), form.Width(), form.Height());  // fixed size
        position((Fl::w() - form.Width()) / 2, (Fl::h() - form.Height()) / 2);
        color(ToFlColor(form.Color()));
        if (icon != nullptr)
            this->icon(icon);
        callback([](Fl_Widget*, void* data) { static_cast<TForm*>(data)->Close(); }, &form_);
    }

    int handle(int event) override
    {
        // A key no widget took reaches the window as itself, where FLTK
        // would move the focus, then as a shortcut.
        if (event != FL_KEYBOARD && event != FL_SHORTCUT)
            return Fl_Double_Window::handle(event);
        const int key = Fl::event_key();
        TLMDMMButton* button = nullptr;
        if (key == FL_Enter || key == FL_KP_Enter)
            button = form_.EnterButton();
        else if (key == FL_Escape)
            button = form_.EscapeButton();
        else
            return Fl_Double_Window::handle(event);
        if (button != nullptr)
            button->Click();
        return 1;
    }

private:
    TForm& form_;
};

// A message box's text broken into lines of at most about 64 letters, at
// spaces, as Windows breaks it: FLTK draws each line whole, however wide.
std::string WrappedForBox(const std::string& text)
{
    constexpr size_t kMostLetters = 64;
    std::string wrapped;
    size_t lineStart = 0, letters = 0, lastSpace = std::string::npos;
    for (char c : text) {
        wrapped += c;
        if (c == '\n') {
            lineStart = wrapped.size();
            letters = 0;
            lastSpace = std::string::npos;
            continue;
        }
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++letters;  // a UTF-8 sequence counts once
        if (c == ' ')
            lastSpace = wrapped.size() - 1;
        if (letters > kMostLetters && lastSpace != std::string::npos && lastSpace >= lineStart) {
            wrapped[lastSpace] = '\n';
            lineStart = lastSpace + 1;
            letters = 0;
            for (size_t i = lineStart; i < wrapped.size(); ++i)
                letters += (static_cast<unsigned char>(wrapped[i]) & 0xC0) != 0x80 ? 1 : 0;
            lastSpace = std::string::npos;
        }
    }
    return wrapped;
}

}  // namespace

FltkView::FltkView(Folders folders, PictureSource pictures)
    : folders_(std::move(folders)), pictureSource_(std::move(pictures))
{
}

FltkView::~FltkView() = default;

bool FltkView::OpenDisplay()
{
    if (fl_display != nullptr)
        return true;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    fl_open_display(display);
    return true;
}

const Fl_RGB_Image* FltkView::FormPicture(const TForm& form, int index)
{
    if (index < 0 || static_cast<size_t>(index) >= form.Pictures.size())
        return nullptr;
    pictures_.resize(form.Pictures.size());
    auto& picture = pictures_[static_cast<size_t>(index)];
    if (!picture)
        picture = DecodePicture(pictureSource_(form.Pictures[static_cast<size_t>(index)]));
    return picture.get();
}

void FltkView::Build(TForm& form)
{
    form_ = &form;
    icon_ = DecodePicture(pictureSource_("window-icon.png"));
    window_ = std::make_unique<FormWindow>(form, icon_.get());
    for (TControl* control : form.Controls())
        Add(*control, 0, 0);
    window_->end();
}

// Makes the widget of one control at its place in the window and, for a
// panel, the widgets of its controls on it.
class FltkView::WidgetMaker : public ControlVisitor {
public:
    WidgetMaker(FltkView& view, TForm& form, int x, int y) : view_(view), form_(form), x_(x), y_(y) {}

    ControlWidget* Made() const { return made_; }

    void Visit(TLabel& label) override { made_ = new LabelWidget(label, x_, y_); }
    void Visit(TLMDBackPanel& panel) override
    {
        auto* group = new PanelWidget(panel, x_, y_, view_.FormPicture(form_, panel.Picture));
        for (TControl* child : panel.Controls())
            view_.Add(*child, x_, y_);
        group->end();
        made_ = group;
    }
    void Visit(TLMDMMButton& button) override
    {
        made_ = new FaceButton(button, x_, y_, view_.FormPicture(form_, button.FacePicture),
                               view_.FormPicture(form_, button.DownPicture));
    }
    void Visit(TRadioGroup& group) override { made_ = new RadioGroupWidget(group, x_, y_); }
    void Visit(TMemo& memo) override { made_ = new MemoWidget(memo, x_, y_); }
    void Visit(TLMDBrowseEdit& edit) override
    {
        made_ = new BrowseEditWidget(edit, x_, y_,
                                     [this](const std::string& start) { return view_.BrowseForFolder(start); });
    }
    void Visit(TCGauge& gauge) override { made_ = new GaugeWidget(gauge, x_, y_); }
    void Visit(TLMDLImage& image) override
    {
        made_ = new ImageWidget(image, x_, y_, view_.FormPicture(form_, image.Picture));
    }

private:
    FltkView& view_;
    TForm& form_;
    const int x_, y_;
    ControlWidget* made_ = nullptr;
};

// Places are relative to the parent in the model and to the window in FLTK.
void FltkView::Add(TControl& control, int parentX, int parentY)
{
    WidgetMaker maker(*this, *control.Form(), parentX + control.Left(), parentY + control.Top());
    control.Accept(maker);
    ControlWidget* widget = maker.Made();
    if (!control.Visible())
        widget->Widget().hide();
    widgets_[&control] = widget;
}

void FltkView::Changed(TControl& control)
{
    if (!window_)
        return;  // not built yet: the build reads the whole model
    if (&control == form_) {
        if (form_->Closed())
            window_->hide();
        else
            window_->copy_label(form_->Caption().c_str());
        return;
    }
    auto found = widgets_.find(&control);
    if (found == widgets_.end())
        return;
    Fl_Widget& widget = found->second->Widget();
    found->second->Sync();
    if (control.Visible())
        widget.show();
    else
        widget.hide();
    // Labels are transparent: what lies below them must be drawn again too.
    window_->redraw();
    // The install moves the gauge without returning to the loop: draw now.
    if (found->second->DrawnAtOnce() && window_->shown())
        Fl::flush();
}

void FltkView::ShowMessage(MessageKind kind, const std::string& title, const std::string& text)
{
    fl_message_title(title.c_str());
    fl_close = "OK";
    Fl_Widget* icon = fl_message_icon();
    icon->labeltype(kind == MessageKind::Plain ? FL_NO_LABEL : FL_NORMAL_LABEL);
    icon->box(kind == MessageKind::Plain ? FL_NO_BOX : FL_THIN_UP_BOX);
    icon->labelcolor(kind == MessageKind::Error ? FL_RED : FL_BLUE);
    // The text is shown as it stands, never read as a format.
    if (kind == MessageKind::Error)
        fl_alert("%s", WrappedForBox(text).c_str());
    else
        fl_message("%s", WrappedForBox(text).c_str());
}

bool FltkView::Ask(const std::string& title, const std::string& text)
{
    fl_message_title(title.c_str());
    Fl_Widget* icon = fl_message_icon();
    icon->labeltype(FL_NORMAL_LABEL);
    icon->box(FL_THIN_UP_BOX);
    icon->labelcolor(FL_BLUE);
    // Esc and the close box answer No, as the first button.
    return fl_choice("%s", "No", "Yes", nullptr, WrappedForBox(text).c_str()) == 1;
}

void FltkView::RunWhile(const std::function<bool()>& busy)
{
    while (busy())
        Fl::wait(0.1);
}

void FltkView::Post(std::function<void()> task)
{
    // Fl::awake wakes the loop from any thread and has it call the function.
    Fl::awake(
        [](void* data) {
            const std::unique_ptr<std::function<void()>> posted(static_cast<std::function<void()>*>(data));
            (*posted)();
        },
        new std::function<void()>(std::move(task)));
}

std::optional<std::string> FltkView::BrowseForFolder(const std::string& start)
{
    Fl_Native_File_Chooser chooser(Fl_Native_File_Chooser::BROWSE_DIRECTORY);
    chooser.title("Destination directory");
    if (auto host = folders_.toHost(start))
        chooser.directory(host->c_str());
    if (chooser.show() != 0 || chooser.filename() == nullptr || *chooser.filename() == '\0')
        return std::nullopt;
    return folders_.toWindows(chooser.filename());
}

void FltkView::Run(TForm& form)
{
    Fl::lock();  // lets other threads wake the loop (Post)
    Build(form);
    window_->show();
    // The arrow from the start, as after leaving a control with a cursor of its own.
    window_->cursor(FL_CURSOR_DEFAULT);
    while (!form.Closed() && Fl::wait() > 0) {
    }
    if (!form.Closed())
        form.Close();
    // The widgets draw from the form, which ends after the loop.
    window_->hide();
    widgets_.clear();
    window_.reset();
    form_ = nullptr;
    Fl::flush();
}
