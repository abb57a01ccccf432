// The form description of the main window: every control with its place,
// size, texts, colours and initial state.
#include "install/Installation.h"
#include "shell/FormAssets.h"
#include "shell/Unit1.h"

namespace {

// Red is the lowest byte and blue the highest: 71 + 78 * 256 + 86 * 65536 = 5656135.
constexpr TColor kPanelColor = 5656135;    // red 71, green 78, blue 86
constexpr TColor kMemoColor = 7300443;     // red 91, green 101, blue 111
constexpr TColor kEditColor = 9602426;     // red 122, green 133, blue 146
constexpr TColor kGaugeColor = 11577503;   // red 159, green 168, blue 176

// One label as data: field is the address of the form's member that receives the new label, and
// left and top count from the parent's corner. The last three members have defaults, so a row
// names them only where it differs.
struct LabelRow {
    TLabel** field;
    TControl* parent;
    const char* name;
    int left, top;
    const char* caption;
    TColor color = clWhite;
    bool bold = false;
    bool underline = false;
};

}  // namespace

// Runs first in the constructor, because ShowPage and the rest of the start-up use the panels,
// buttons and Zip made here. Within it, a parent is made before its children, since each Make call
// takes the parent's pointer.
void TForm1::CreateComponents()
{
    SetCaption("Orlisto - setup");
    SetColor(clSilver);
    Pictures = FormPictures;

    LMDBackPanel1 = Make<TLMDBackPanel>(this, "LMDBackPanel1", 0, 0, 560, 310);
    LMDBackPanel1->Picture = 0;

    // All pages share one rectangle on the back panel and lie on top of each other, so ShowPage
    // has to hide all but one. The rectangle ends at 41 + 232 = 273, just above the buttons at
    // 277.
    auto page = [this](const char* name, TBevel bevel) {
        auto* panel = Make<TLMDBackPanel>(LMDBackPanel1, name, 157, 41, 396, 232);
        panel->SetColor(kPanelColor);
        panel->BevelOuter = bevel;
        return panel;
    };
    MPanel1 = page("MPanel1", TBevel::Lowered);
    MPanel2 = page("MPanel2", TBevel::Lowered);
    MPanel3 = page("MPanel3", TBevel::Lowered);
    MPanel10 = page("MPanel10", TBevel::None);
    MPanel4 = page("MPanel4", TBevel::Lowered);
    MPanel5 = page("MPanel5", TBevel::Lowered);
    MPanel6 = page("MPanel6", TBevel::Lowered);
    MPanel7 = page("MPanel7", TBevel::Lowered);
    MPanel8 = page("MPanel8", TBevel::Lowered);

    auto button = [this](const char* name, int left, const char* caption) {
        auto* b = Make<TLMDMMButton>(LMDBackPanel1, name, left, 277, 71, 28);
        b->SetCaption(caption);
        b->SetFontColor(clSilver);
        return b;
    };
    Btn1 = button("Btn1", 400, "Next >>");
    // Enter presses this button and Esc the Exit button below; Next() decides by PageNumber what a
    // press means, and changes the caption to match.
    Btn1->Default = true;
    Btn1->OnClick = [this] { Next(); };
    LMDMMButton2 = button("LMDMMButton2", 480, "Exit");
    LMDMMButton2->Cancel = true;
    LMDMMButton2->OnClick = [this] { Exit(); };

    // Kept in a variable of its own because the Label3 row holds only a pointer into it: the
    // string must live until the loop below has set the captions.
    const std::string readyTitle = " Setup is ready for installation." + std::string(43, ' ');
    // The parent pointers are copied as the array is built, so the pages must exist by now.
    // Label18 sits on the back panel, not on a page, and so stays in view whichever page shows.
    const LabelRow labels[] = {
        {&Label18, LMDBackPanel1, "Label18", 161, 283, "Nov/27/2003  version 1.0.1", clSilver},
        {&Label16, MPanel1, "Label16", 24, 56, "Welcome to the Orlisto setup program."},
        {&Label17, MPanel1, "Label17", 24, 80, "This program installs Orlisto on your computer or uninstalls it."},
        {&Label19, MPanel1, "Label19", 24, 104, "Please follow the instructions in the next pages."},
        {&Label1, MPanel3, "Label1", 8, 8, "License agreement"},
        {&Label25, MPanel10, "Label25", 16, 24, "Additional Software Required:", clSilver},
        {&Label26, MPanel10, "Label26", 107, 56, "version 9.0 or newest", clSilver},
        {&Label27, MPanel10, "Label27", 245, 56, "version 5.0 or newest", clSilver},
        {&Label29, MPanel10, "Label29", 11, 144, "Version installed", clSilver},
        {&Label28, MPanel10, "Label28", 11, 160, "on this computer:", clSilver},
        {&Label2, MPanel4, "Label2", 24, 72, "Destination directory"},
        {&Label3, MPanel5, "Label3", 43, 24, readyTitle.c_str(), clWhite, false, true},
        {&Label4, MPanel5, "Label4", 48, 64, "Destination directory is:"},
        {&Label6, MPanel5, "Label6", 48, 152, "If you already have a previus version,"},
        {&Label7, MPanel5, "Label7", 48, 168, "you must uninstall it first !"},
        {&Label8, MPanel5, "Label8", 48, 184, "Orlisto does use some resources from wrong version."},
        {&Label5, MPanel6, "Label5", 168, 72, "Coping files..."},
        {&Label9, MPanel6, "Label9", 168, 128, "Please wait"},
        {&Label10, MPanel7, "Label10", 88, 56, "Setup has finished installing Orlisto"},
        {&Label11, MPanel7, "Label11", 160, 72, "on your computer."},
        {&Label12, MPanel7, "Label12", 128, 112, "The application may be lunched"},
        {&Label13, MPanel7, "Label13", 134, 128, "by selecting the installed icons."},
        {&Label14, MPanel8, "Label14", 80, 88, "THIS IS YOUR LAST CHANCE TO CANCEL,", clWhite, true},
        {&Label15, MPanel8, "Label15", 128, 120, "Click Exit to abort uninstall.", clWhite, true},
    };
    for (const LabelRow& row : labels) {
        // The width of 0 is no fixed box: the labels further down that need one give a width and
        // turn AutoSize off.
        auto* label = Make<TLabel>(row.parent, row.name, row.left, row.top, 0, 13);
        label->SetCaption(row.caption);
        // This is a copy of the label's font, so that what the row doesn't set is kept; the
        // changes reach the label only through SetFont.
        TFont font = label->Font();
        font.Color = row.color;
        font.Bold = row.bold;
        font.Underline = row.underline;
        label->SetFont(font);
        *row.field = label;
    }

    Action = Make<TRadioGroup>(MPanel2, "Action", 56, 72, 273, 89);
    Action->SetCaption(" Action ");
    Action->SetColor(kPanelColor);
    Action->SetFontColor(clWhite);
    // Next() goes by position: 0 leads to the licence page, 1 to the uninstall page. Reordering
    // the items would swap the two.
    Action->Items = {"Install", "Uninstall"};
    Action->SetItemIndex(0);

    // Fills the page below the Label1 heading and leaves 7 pixels at the right (396 - 8 - 381) and
    // at the bottom (232 - 24 - 201).
    Memo2 = Make<TMemo>(MPanel3, "Memo2", 8, 24, 381, 201);
    Memo2->SetColor(kMemoColor);
    Memo2->SetFontColor(clWhite);
    Memo2->Border = false;
    Memo2->ReadOnly = true;
    Memo2->VerticalScrollBar = true;
    Memo2->SetText(LicenseText);

    // The picture argument is an index into Pictures, so the numbers 3 and 4 below depend on the
    // order in which the build lists the files.
    auto logo = [this](const char* name, int left, int picture, const char* shows) {
        auto* image = Make<TLMDLImage>(MPanel10, name, left, 72, 78, 78);
        image->Picture = picture;
        image->Hint = shows;
        image->BevelOuter = TBevel::Lowered;
        image->ShadowColor = clBlack;
        image->SetCursor(TCursor::HandPoint);
        return image;
    };
    LMDLImage1 = logo("LMDLImage1", 120, 3, "DirectX");
    LMDLImage1->OnClick = [this] { LMDLImage1Click(); };
    LMDLImage2 = logo("LMDLImage2", 256, 4, "Internet Explorer");
    LMDLImage2->OnClick = [this] { LMDLImage2Click(); };

    // A fixed box with centred text keeps a version of any length under its logo: verDX spans 115
    // to 209, around the logo's 120 to 198. The caption set here stands until a version check
    // replaces it; FormShow starts both.
    auto versionLabel = [this](const char* name, int left, TColor color) {
        auto* label = Make<TLabel>(MPanel10, name, left, 160, 94, 13);
        label->AutoSize = false;
        label->Alignment = TAlignment::Center;
        label->SetCaption("Unknown");
        label->SetFontColor(color);
        return label;
    };
    verDX = versionLabel("verDX", 115, clWhite);
    verIE = versionLabel("verIE", 251, clSilver);

    DPath = Make<TLMDBrowseEdit>(MPanel4, "DPath", 24, 96, 353, 21);
    DPath->SetColor(kEditColor);
    // Only a proposal: the user may change it, and Next() refuses to go on while the field is
    // empty.
    DPath->SetText("C:\\Program Files\\Orlisto");

    DD = Make<TLabel>(MPanel5, "DD", 8, 88, 377, 13);
    DD->AutoSize = false;
    DD->Alignment = TAlignment::Center;
    // A placeholder: Next() puts the text of DPath here before it turns to this page.
    DD->SetCaption("DD");
    TFont bold = DD->Font();
    bold.Color = clWhite;
    bold.Bold = true;
    DD->SetFont(bold);

    // Neither range nor position is set here; WizardEvents::SetSteps does that once the number of
    // steps is known.
    Progress = Make<TCGauge>(MPanel6, "Progress", 32, 96, 329, 22);
    Progress->ForeColor = kGaugeColor;
    Progress->BackColor = kPanelColor;

    // The install uses the archive from a thread of its own: its messages go through the wizard.
    Zip = std::make_unique<TZipBuilder>(Sys(), [this](const std::string& text) { Events().ShowError(text); });
}
