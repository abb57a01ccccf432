// Start-menu shortcuts: one shell link file for one product file.
#include "shell/Unit1.h"

#include "platform/util/Utf8.h"
#include "platform/vcl/SysUtils.h"

namespace {
constexpr size_t kMaxPath = 260;  // UTF-16 units of a link file's name, terminator included
}

void TForm1::MakeShortcut(const std::string& target, const std::string& name, const std::string& arguments)
{
    const std::string targetPath = DPath->Text() + "\\" + target;
    const std::string linkFile = StartMenuFolder + name + ".LNK";
    sys::Shell& shell = *Sys().shell;

    switch (shell.CoInitialize()) {
    case sys::ComInit::Failed:
        ShowPlain("COM library could not initialize");
        return;
    case sys::ComInit::AlreadyInitialised:
        ShowPlain("COM already initialized");
        shell.CoUninitialize();
        return;
    case sys::ComInit::Ok:
        break;
    }

    if (auto link = shell.CreateShellLink()) {
        link->SetPath(targetPath);
        link->SetDescription(name);
        link->SetArguments(arguments);
        link->SetIconLocation(targetPath, 0);
        link->SetWorkingDirectory(ExtractFilePath(targetPath));
        // A name that does not fit the shell's buffer makes no link.
        const std::u16string wideLinkFile = util::Utf8ToUtf16Shown(linkFile);
        if (wideLinkFile.size() < kMaxPath)
            link->Save(wideLinkFile);
    }
    shell.CoUninitialize();
}
