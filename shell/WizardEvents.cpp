/*
 * Brings the install's reports to the window, whichever thread they come from. Each report wraps
 * its work in a lambda for OnLoopThread, which runs it at once or posts it to the view and waits.
 * The loop must therefore keep running while another thread reports.
 */
#include "shell/WizardEvents.h"

#include "shell/Unit1.h"

#include <future>

void WizardEvents::OnLoopThread(const std::function<void()>& action)
{
    // Posting from the loop's own thread would wait for an action that only this thread can run.
    if (std::this_thread::get_id() == loopThread_) {
        action();
        return;
    }
    std::promise<void> done;
    form_.Application().GetView().Post([&action, &done] {
        try {
            action();
        } catch (...) {
            done.set_exception(std::current_exception());
            return;
        }
        done.set_value();
    });
    // The wait keeps action and done alive while the posted lambda refers to them, and get()
    // rethrows here what the action threw.
    done.get_future().get();
}

void WizardEvents::ShowInformation(const std::string& text)
{
    OnLoopThread([&] { form_.Application().MessageBox(MessageKind::Information, text); });
}

void WizardEvents::ShowError(const std::string& text)
{
    OnLoopThread([&] { form_.Application().MessageBox(MessageKind::Error, text); });
}

void WizardEvents::ShowPlain(const std::string& text)
{
    OnLoopThread([&] { form_.Application().MessageBox(MessageKind::Plain, text); });
}

void WizardEvents::Started()
{
    OnLoopThread([this] {
        form_.PageNumber = TForm1::kProgressPage;
        form_.Btn1->SetVisible(false);
        form_.ShowPage();
    });
}

void WizardEvents::SetSteps(int steps)
{
    OnLoopThread([this, steps] {
        form_.Progress->SetMaxValue(steps);
        form_.Progress->SetProgress(0);
    });
}

void WizardEvents::Stepped()
{
    OnLoopThread([this] { form_.Progress->AddProgress(1); });
}
