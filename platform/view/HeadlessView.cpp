#include "platform/view/HeadlessView.h"

#include "platform/vcl/Forms.h"

#include <iostream>

void HeadlessView::Changed(TControl& control)
{
    if (const auto* gauge = dynamic_cast<TCGauge*>(&control))
        if (gaugePositions.empty() || gaugePositions.back() != gauge->Progress())
            gaugePositions.push_back(gauge->Progress());
}

void HeadlessView::ShowMessage(MessageKind kind, const std::string& title, const std::string& text)
{
    messages.push_back({kind, title, text});
    if (output_ != nullptr)
        *output_ << "[" << toTerminal_(title) << "] " << toTerminal_(text) << "  (OK)\n";
}

namespace {

bool ShownOnScreen(const TControl& control)
{
    for (const TControl* c = &control; c != nullptr; c = c->Parent())
        if (!c->Visible())
            return false;
    return true;
}

}  // namespace

void HeadlessView::PrintTexts(const TControl& control)
{
    if (!ShownOnScreen(control))
        return;
    std::ostream& out = *output_;
    if (const auto* edit = dynamic_cast<const TLMDBrowseEdit*>(&control))
        out << "  " << control.Name() << ": [" << toTerminal_(edit->Text()) << "]\n";
    else if (const auto* group = dynamic_cast<const TRadioGroup*>(&control))
        for (size_t i = 0; i < group->Items.size(); ++i)
            out << "  (" << (static_cast<int>(i) == group->ItemIndex() ? '*' : ' ') << ") "
                << toTerminal_(group->Items[i]) << "\n";
    else if (const auto* gauge = dynamic_cast<const TCGauge*>(&control))
        out << "  " << gauge->PercentDone() << "%\n";
    else if (dynamic_cast<const TLabel*>(&control) != nullptr)
        out << "  " << toTerminal_(control.Caption()) << "\n";
    for (const TControl* child : control.Controls())
        PrintTexts(*child);
}

void HeadlessView::PrintPage(TForm& form)
{
    *output_ << "\n== " << toTerminal_(form.Caption()) << " ==\n";
    PrintTexts(form);
    for (const char* name : {"Btn1", "LMDMMButton2"})
        if (const TControl* button = form.FindControl(name); button != nullptr && button->Visible())
            *output_ << "  <" << toTerminal_(button->Caption()) << ">";
    *output_ << "\n";
}

void HeadlessView::Run(TForm& form)
{
    if (commands_ == nullptr || output_ == nullptr)
        return;
    auto* next = form.FindControl("Btn1");
    auto* exitButton = form.FindControl("LMDMMButton2");
    auto* action = dynamic_cast<TRadioGroup*>(form.FindControl("Action"));
    auto* path = dynamic_cast<TLMDBrowseEdit*>(form.FindControl("DPath"));
    while (!form.Closed()) {
        PrintPage(form);
        *output_ << "n = Next, x = Exit, i/u = Install/Uninstall, d PATH = destination > " << std::flush;
        std::string line;
        if (!std::getline(*commands_, line)) {
            exitButton->Click();
            break;
        }
        if (line == "n" && next->Visible())
            next->Click();
        else if (line == "x")
            exitButton->Click();
        else if ((line == "i" || line == "u") && action != nullptr)
            action->SetItemIndex(line == "i" ? 0 : 1);
        else if (line.rfind("d ", 0) == 0 && path != nullptr)
            path->SetText(fromTerminal_(line.substr(2)));
    }
}
