#include "shell/WizardEvents.h"

#include "shell/Unit1.h"

void WizardEvents::ShowInformation(const std::string& text)
{
    form_.Application().MessageBox(MessageKind::Information, text);
}

void WizardEvents::ShowError(const std::string& text)
{
    form_.Application().MessageBox(MessageKind::Error, text);
}

void WizardEvents::ShowPlain(const std::string& text)
{
    form_.Application().MessageBox(MessageKind::Plain, text);
}

void WizardEvents::Started()
{
    form_.PageNumber = 6;
    form_.Btn1->SetVisible(false);
    form_.ShowPage();
}

void WizardEvents::SetSteps(int steps)
{
    form_.Progress->SetMaxValue(steps);
    form_.Progress->SetProgress(0);
}

void WizardEvents::Stepped()
{
    form_.Progress->AddProgress(1);
}
