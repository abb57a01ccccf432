#pragma once

#include "platform/vcl/Forms.h"
#include "platform/vcl/ZipBuilder.h"

#include <cstdint>
#include <memory>
#include <string>

class InstallEvents;
class Installation;
class WizardEvents;

// The setup program's main window: the wizard, its pages and every operation
// of the install and the uninstall. The operations are declared here and
// defined in the folder of their subsystem.
class TForm1 : public TForm {
public:
    explicit TForm1(TApplication& application);
    ~TForm1() override;

    // Components, created from the form description.
    TLMDBackPanel* LMDBackPanel1;
    TLMDMMButton* Btn1;
    TLMDMMButton* LMDMMButton2;
    TLabel* Label18;
    TLMDBackPanel *MPanel1, *MPanel2, *MPanel3, *MPanel4, *MPanel5, *MPanel6, *MPanel7, *MPanel8, *MPanel10;
    TLabel *Label16, *Label17, *Label19;
    TRadioGroup* Action;
    TLabel* Label1;
    TMemo* Memo2;
    TLabel *Label25, *Label26, *Label27, *Label28, *Label29;
    TLMDLImage *LMDLImage1, *LMDLImage2;
    TLabel *verDX, *verIE;
    TLabel* Label2;
    TLMDBrowseEdit* DPath;
    TLabel *Label3, *Label4, *DD, *Label6, *Label7, *Label8;
    TLabel *Label5, *Label9;
    TCGauge* Progress;
    TLabel *Label10, *Label11, *Label12, *Label13;
    TLabel *Label14, *Label15;
    std::unique_ptr<TZipBuilder> Zip;

    // The wizard's pages, by the numbers of their panels (MPanel1 ... MPanel10).
    enum Page : int32_t {
        kWelcomePage = 1,
        kActionPage = 2,
        kLicencePage = 3,
        kPrerequisitesPage = 10,
        kDestinationPage = 4,
        kReadyPage = 5,
        kProgressPage = 6,
        kFinishedPage = 7,
        kUninstallPage = 8,
    };

    // Run-time state.
    int32_t PageNumber = 0;       // a Page
    std::string WorkFolder;       // made new for the install (NewWorkFolder); "" before
    std::string ProgramFolder;    // folder of the running program
    std::string StartMenuFolder;  // the product's folder in the Start menu's Programs; "" when unnamed
    bool StopFlag = false;        // the install archive is missing: end at once
    std::string SelfRemovalScriptPath;  // the running self-removal script, "" before it starts

    // Start-up and command line.
    void ApplyCommandLine(const std::string& argument);
    std::string GetSpecialFolder(int folder);

    // Wizard pages and navigation.
    void ShowPage();
    void Next();
    void Exit();

    // Install: the install engine (install/Installation.h) with the target
    // the form's fields name, on a thread of its own while the window's loop
    // goes on, telling the wizard through Events.
    void InstallProduct();
    InstallEvents& Events();
    // While an install runs, the session's end waits for it to stop and take
    // back what it did.
    std::optional<std::string> HoldSessionEnd() override;
    // While an install runs, Enter presses nothing (Esc still asks to stop it).
    bool Busy() const override { return install_ != nullptr; }

    // Uninstall.
    void UninstallProduct();
    void StartSelfRemoval();

    // Prerequisites: the DirectX version (COM result codes, see DirectXVersion.h)
    // and the download pages behind the two logos.
    int32_t DetectDirectXVersion(uint32_t* version, char* text, int size);
    int32_t QueryDxDiagVersion(uint32_t* major, uint32_t* minor, char* letter);
    int32_t ProbeLibraryVersions(uint32_t* major, uint32_t* minor, char* letter);
    int32_t ReadFileVersion(const char* path, uint64_t* version);
    void LMDLImage1Click();
    void LMDLImage2Click();

protected:
    // While an install runs, closing asks whether to stop it.
    bool CloseQuery() override;
    void FormShow() override;
    void FormClose() override;
    void FormDestroy() override;

private:
    void CreateComponents();
    void ShowInformation(const std::string& text);
    void ShowError(const std::string& text);
    void ShowDirectXVersion();
    void ShowInternetExplorerVersion();
    // Stops the running install, which then takes back what it did, and
    // closes the window once it has.
    void StopInstall();
    // Acts on a request to end the program from outside the window.
    void TakeEndRequest();

    std::unique_ptr<WizardEvents> events_;
    Installation* install_ = nullptr;  // the install running, if one is
    bool closingAfterInstall_ = false;
    bool askingToStop_ = false;
};

// The main window, for the whole run.
extern TForm1* Form1;

// The program entry: runs the wizard and returns the exit code, always 0.
int Project1(sys::Services& services, View& view);
