// The wizard: which page shows, and what the Next and Exit buttons do.
#include "shell/Unit1.h"

void TForm1::ShowPage()
{
    const std::pair<int, TLMDBackPanel*> pages[] = {{1, MPanel1}, {2, MPanel2}, {3, MPanel3},
                                                    {4, MPanel4}, {5, MPanel5}, {6, MPanel6},
                                                    {7, MPanel7}, {8, MPanel8}, {10, MPanel10}};
    for (const auto& [number, panel] : pages)
        panel->SetVisible(false);
    for (const auto& [number, panel] : pages)
        if (number == PageNumber)
            panel->SetVisible(true);
}

void TForm1::Next()
{
    switch (PageNumber) {
    case 1:
        PageNumber = 2;
        break;
    case 2:
        if (Action->ItemIndex() == 0) {
            PageNumber = 3;
            Btn1->SetCaption("Agree");
        } else if (Action->ItemIndex() == 1) {
            PageNumber = 8;
            Btn1->SetCaption("Uninstall");
        }
        break;
    case 3:
        Btn1->SetCaption("Next");
        PageNumber = 10;
        break;
    case 10:
        PageNumber = 4;
        break;
    case 4:
        if (DPath->Text().empty()) {
            ShowInformation("Please select destination directory.");
            return;
        }
        DD->SetCaption(DPath->Text());
        PageNumber = 5;
        break;
    case 5:
        InstallProduct();
        break;
    case 8:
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
