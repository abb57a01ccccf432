#pragma once

#include "install/Installation.h"

#include <functional>
#include <thread>

class TForm1;

// The wizard as the install sees it: its message boxes, its progress page
// and the gauge there. The install runs on a thread of its own; what it
// tells is done on the thread of the window's loop, and the install waits
// for it there, a message box until it is answered.
class WizardEvents final : public InstallEvents {
public:
    // Made on the thread of the window's loop.
    explicit WizardEvents(TForm1& form) : form_(form) {}

    void ShowInformation(const std::string& text) override;
    void ShowError(const std::string& text) override;
    void ShowPlain(const std::string& text) override;
    void Started() override;
    void SetSteps(int steps) override;
    void Stepped() override;

private:
    void OnLoopThread(const std::function<void()>& action);

    TForm1& form_;
    const std::thread::id loopThread_ = std::this_thread::get_id();
};
