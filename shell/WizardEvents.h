#pragma once

#include "install/Installation.h"

class TForm1;

// The wizard as the install sees it: its message boxes, its progress page
// and the gauge there.
class WizardEvents final : public InstallEvents {
public:
    explicit WizardEvents(TForm1& form) : form_(form) {}

    void ShowInformation(const std::string& text) override;
    void ShowError(const std::string& text) override;
    void ShowPlain(const std::string& text) override;
    void Started() override;
    void SetSteps(int steps) override;
    void Stepped() override;

private:
    TForm1& form_;
};
