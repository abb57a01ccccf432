/*
 * Runs the life of the forms and of the application that owns them. Run shows the main form and
 * hands control to the view, unless the form was closed while being shown. The show and close
 * handlers go through HandleEvent, which turns a standard exception into an error box, so the
 * steps after them still happen.
 */
#include "platform/vcl/Forms.h"

TForm::TForm(TApplication& application, std::string name, int clientWidth, int clientHeight)
    : TControl(nullptr, std::move(name), 0, 0, clientWidth, clientHeight), application_(application)
{
}

TForm::~TForm() = default;

sys::Services& TForm::Sys() const
{
    return application_.Sys();
}

void TForm::Show()
{
    // Cleared before FormShow, so that a Close made by that handler stays in force and Run can see
    // it.
    closed_ = false;
    application_.HandleEvent([this] { FormShow(); });
    SetVisible(true);
}

void TForm::Close()
{
    // Once closed_ is set, a further Close neither asks again nor repeats FormClose.
    if (closed_ || !CloseQuery())
        return;
    application_.HandleEvent([this] { FormClose(); });
    closed_ = true;
    Changed();
}

namespace {

// The first button of the form on the screen that passes the test.
template <class Test>
TLMDMMButton* ShowingButton(TForm& form, const Test& test)
{
    return FindControl<TLMDMMButton>(form, [&](const TLMDMMButton& b) { return b.Showing() && test(b); });
}

}  // namespace

TLMDMMButton* TForm::EnterButton()
{
    // While the form is busy Enter finds no button; EscapeButton has no such test, so a cancel
    // button on the screen is still found.
    if (Busy())
        return nullptr;
    if (TLMDMMButton* button = ShowingButton(*this, [](const TLMDMMButton& b) { return b.Default; }))
        return button;
    return EscapeButton();
}

TLMDMMButton* TForm::EscapeButton()
{
    return ShowingButton(*this, [](const TLMDMMButton& b) { return b.Cancel; });
}

TApplication::TApplication(sys::Services& services, View& view) : services_(services), view_(view) {}

TApplication::~TApplication()
{
    // Forms are destroyed newest first; each runs its destroy handler.
    while (!forms_.empty()) {
        // Called while the form is still whole and in the list; by the time ~TForm runs, the part
        // of a derived form is already gone.
        forms_.back()->FormDestroy();
        forms_.pop_back();
    }
}

void TApplication::Run()
{
    if (mainForm_ == nullptr)
        return;
    mainForm_->Show();
    if (!mainForm_->Closed())
        view_.Run(*mainForm_);
}

void TApplication::HandleEvent(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const std::exception& error) {
        // The class library's and the cryptography library's errors alike.
        ShowException(error);
    }
}

void TApplication::ShowException(const std::exception& error)
{
    MessageBox(MessageKind::Error, error.what());
}

void TApplication::MessageBox(MessageKind kind, const std::string& text)
{
    // Title stands in until there is a main form to take the caption from.
    const std::string title = mainForm_ != nullptr ? mainForm_->Caption() : Title;
    view_.ShowMessage(kind, title, text);
}

bool TApplication::Ask(const std::string& text)
{
    return view_.Ask(mainForm_ != nullptr ? mainForm_->Caption() : Title, text);
}

std::string ParamStr(const TApplication& application, size_t index)
{
    const std::vector<std::string> arguments = application.Sys().system->Arguments();
    // An index past the last argument gives an empty string, so callers need not check the count
    // first.
    return index < arguments.size() ? arguments[index] : std::string();
}
