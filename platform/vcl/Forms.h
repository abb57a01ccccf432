#pragma once

#include "platform/sys/Services.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/View.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class TApplication;

// A top-level window: its controls hang below it; it owns them all.
class TForm : public TControl {
public:
    explicit TForm(TApplication& application, std::string name, int clientWidth, int clientHeight);
    ~TForm() override;

    // The form is the window, which each view makes itself; it is never a
    // control on another form.
    void Accept(ControlVisitor&) override {}

    TApplication& Application() const { return application_; }
    sys::Services& Sys() const;

    // Creates a control owned by this form.
    template <class T, class... Args>
    T* Make(TControl* parent, Args&&... args)
    {
        auto control = std::make_unique<T>(parent, std::forward<Args>(args)...);
        T* raw = control.get();
        owned_.push_back(std::move(control));
        return raw;
    }

    void Show();   // runs OnShow, then the view shows the window
    // Runs OnClose and the message loop ends, unless CloseQuery keeps the form open.
    void Close();
    bool Closed() const { return closed_; }
    // Asked when the session (Windows, the desktop) is to end: why the form
    // holds it, or nothing when it may end.
    virtual std::optional<std::string> HoldSessionEnd() { return std::nullopt; }
    // Busy with what a button started: Enter presses nothing then, so that a
    // second Enter (a double press, a bouncing key) presses no other button.
    virtual bool Busy() const { return false; }

    std::vector<std::string> Pictures;  // picture files, by index

    // The buttons the keyboard presses, as in every Windows wizard: Enter
    // the default button, or the cancel button where it is the only one on
    // the page; Esc the cancel button. Null where the key presses nothing,
    // and for Enter while the form is busy.
    TLMDMMButton* EnterButton();
    TLMDMMButton* EscapeButton();

protected:
    // Asked before the form closes; false keeps it open.
    virtual bool CloseQuery() { return true; }
    virtual void FormShow() {}
    virtual void FormClose() {}
    virtual void FormDestroy() {}

private:
    friend class TApplication;
    TApplication& application_;
    std::vector<std::unique_ptr<TControl>> owned_;
    bool closed_ = false;
};

// The application object: title, the main window, the message loop and the
// standard error box.
class TApplication {
public:
    TApplication(sys::Services& services, View& view);
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    std::string Title;
    sys::Services& Sys() const { return services_; }
    View& GetView() const { return view_; }

    // Creates a form; the first one created is the main window.
    template <class F>
    F* CreateForm()
    {
        auto form = std::make_unique<F>(*this);
        F* raw = form.get();
        forms_.push_back(std::move(form));
        if (mainForm_ == nullptr)
            mainForm_ = raw;
        return raw;
    }
    TForm* MainForm() const { return mainForm_; }

    void Run();  // shows the main window and runs the loop until it closes
    // Runs an event handler; an Exception escaping it shows the standard box.
    void HandleEvent(const std::function<void()>& handler);
    void ShowException(const std::exception& error);
    // A modal message box with one OK button, titled like the main window.
    void MessageBox(MessageKind kind, const std::string& text);
    // A modal question with Yes and No, titled alike; true for Yes.
    bool Ask(const std::string& text);

private:
    sys::Services& services_;
    View& view_;
    std::vector<std::unique_ptr<TForm>> forms_;
    TForm* mainForm_ = nullptr;
};

// The class library's argument list: 0 is the program's full path; empty when absent.
std::string ParamStr(const TApplication& application, size_t index);
