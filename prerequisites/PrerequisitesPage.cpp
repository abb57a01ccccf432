// The prerequisites page: the installed DirectX and Internet Explorer
// versions, and the vendor's download pages behind the two logos.
#include "prerequisites/DirectXVersion.h"

#include "platform/vcl/Registry.h"
#include "shell/Unit1.h"

namespace {
constexpr char kDirectXDownload[] = "https://www.microsoft.com/en-us/download/details.aspx?id=35";
constexpr char kInternetExplorerDownload[] = "https://www.microsoft.com/en-us/download/internet-explorer.aspx";
}  // namespace

void TForm1::ShowDirectXVersion()
{
    // The detection always succeeds, with version 0 when it finds no DirectX.
    uint32_t version = 0;
    char text[10];
    DetectDirectXVersion(&version, text, sizeof text);
    if (version == 0) {
        verDX->SetCaption("not installed");
        return;
    }
    if ((version >> 16) < 9)
        verDX->SetFontColor(clRed);
    verDX->SetCaption(std::string("ver. ") + text);
}

void TForm1::ShowInternetExplorerVersion()
{
    verIE->SetCaption("Unknown");
    verIE->SetFontColor(clRed);
    TRegistry registry(*Sys().registry);
    registry.RootKey = sys::RootKey::LocalMachine;
    if (registry.OpenKey("\\Software\\Microsoft\\Internet Explorer\\Version Vector", false)) {
        // A value of another type than text reads as none.
        const std::string version = registry.ReadString("IE");
        if (!version.empty()) {
            verIE->SetCaption(version);
            verIE->SetFontColor(clWhite);
        }
    }
}

void TForm1::LMDLImage1Click()
{
    Sys().shell->OpenWebPage(kDirectXDownload);
}

void TForm1::LMDLImage2Click()
{
    Sys().shell->OpenWebPage(kInternetExplorerDownload);
}
