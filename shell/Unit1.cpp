// The main window's life: construction, first show, closing, destruction,
// and the command line.
#include "shell/Unit1.h"

#include "cipher/ttmp.h"
#include "install/InterruptedInstall.h"
#include "install/PrivateFolder.h"
#include "platform/vcl/SysUtils.h"
#include "shell/WizardEvents.h"

TForm1* Form1 = nullptr;

namespace {
constexpr char kArchiveName[] = "orlinst.ilb";
constexpr char kProductMenuFolder[] = "\\Orlisto\\";
constexpr char kUninstallSwitch[] = "/u";
}  // namespace

TForm1::TForm1(TApplication& application)
    : TForm(application, "Form1", 560, 310), events_(std::make_unique<WizardEvents>(*this))
{
    CreateComponents();

    Deciphering = new ttmp;
    PageNumber = kWelcomePage;
    ShowPage();

    // Before anything else: an install that a crash, a kill or a power cut
    // stopped half-way is taken back.
    if (const auto told = TakeBackInterruptedInstall(Sys()); told && !told->message.empty())
        told->whole ? ShowInformation(told->message) : ShowError(told->message);

    ProgramFolder = ExtractFileDir(ParamStr(Application(), 0)) + "\\";
    const std::string archive = ProgramFolder + kArchiveName;
    if (Sys().files->FileExists(archive)) {
        Zip->SetFileName(archive);
    } else {
        ShowInformation("INTERNAL ERROR E00");
        StopFlag = true;
    }
}

TForm1::~TForm1() = default;

InstallEvents& TForm1::Events()
{
    return *events_;
}

void TForm1::FormShow()
{
    // Without a Programs folder there is none for the product's shortcuts:
    // never the current drive's root, or whatever folder a path of it meets.
    const std::string programs = GetSpecialFolder(sys::kCsidlPrograms);
    StartMenuFolder = programs.empty() ? std::string() : programs + kProductMenuFolder;
    ShowDirectXVersion();
    ShowInternetExplorerVersion();
}

void TForm1::FormClose()
{
    // A program that installed nothing has no work folder: an empty name
    // would stand for the current folder, the user's own.
    if (!WorkFolder.empty())
        RemoveWorkFolder(*Sys().files, WorkFolder);
}

void TForm1::FormDestroy()
{
    delete Deciphering;
    Deciphering = nullptr;
}

void TForm1::ApplyCommandLine(const std::string& argument)
{
    if (argument != kUninstallSwitch)
        return;
    PageNumber = kUninstallPage;
    Btn1->SetCaption("Uninstall");
    ShowPage();
}

std::string TForm1::GetSpecialFolder(int folder)
{
    return Sys().system->SpecialFolder(folder).value_or("");
}

void TForm1::ShowInformation(const std::string& text)
{
    Application().MessageBox(MessageKind::Information, text);
}

void TForm1::ShowError(const std::string& text)
{
    Application().MessageBox(MessageKind::Error, text);
}
