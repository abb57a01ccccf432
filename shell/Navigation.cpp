// The wizard: which page shows, and what the Next and Exit buttons do.
#include "shell/Unit1.h"

void TForm1::ShowPage()
{
    const std::pair<Page, TLMDBackPanel*> pages[] = {
        {kWelcomePage, MPanel1},     {kActionPage, MPanel2},    {kLicencePage, MPanel3},
        {kDestinationPage, MPanel4}, {kReadyPage, MPanel5},     {kProgressPage, MPanel6},
        {kFinishedPage, MPanel7},    {kUninstallPage, MPanel8}, {kPrerequisitesPage, MPanel10}};
    for (const auto& [number, panel] : pages)
        panel->SetVisible(false);
    for (const auto& [number, panel] : pages)
        if (number == PageNumber)
            panel->SetVisible(true);
}

void TForm1::Next()
{
    // One install per press: a press while the install runs (a double click,
    // a bouncing key, Enter and a click) does nothing.
    if (install_ != nullptr)
        return;
    switch (PageNumber) {
    case kWelcomePage:
        PageNumber = kActionPage;
        break;
    case kActionPage:
        if (Action->ItemIndex() == 0) {
            PageNumber = kLicencePage;
            Btn1->SetCaption("Agree");
        } else if (Action->ItemIndex() == 1) {
            PageNumber = kUninstallPage;
            Btn1->SetCaption("Uninstall");
        }
        break;
    case kLicencePage:
        Btn1->SetCaption("Next");
        PageNumber = kPrerequisitesPage;
        break;
    case kPrerequisitesPage:
        PageNumber = kDestinationPage;
        break;
    case kDestinationPage:
        if (DPath->Text().empty()) {
            ShowInformation("Please select destination directory.");
            return;
        }
        DD->SetCaption(DPath->Text());
        PageNumber = kReadyPage;
        break;
    case kReadyPage:
        InstallProduct();
        break;
    case kUninstallPage:
        UninstallProduct();
        break;
    default:
        break;
    }
    ShowPage();
}

void TForm1::Exit()
{
    Close();
}
