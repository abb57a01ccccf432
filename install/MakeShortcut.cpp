// Start-menu shortcuts: one shell link file for one product file.
#include "install/Installation.h"
#include "install/ProductLayout.h"

#include "platform/util/Utf8.h"
#include "platform/vcl/SysUtils.h"

namespace {
constexpr size_t kMaxPath = 260;  // UTF-16 units of a link file's name, terminator included
}

void MakeShortcut(sys::Shell& shell, InstallEvents& events, const InstallTarget& target, const std::string& file,
                  const std::string& name, const std::string& arguments)
{
    const std::string targetPath = target.destination + "\\" + file;
    const std::string linkFile = target.startMenuFolder + name + std::string(kShortcutSuffix);

    switch (shell.CoInitialize()) {
    case sys::ComInit::Failed:
        events.ShowPlain("COM library could not initialize");
        return;
    case sys::ComInit::AlreadyInitialised:
        events.ShowPlain("COM already initialized");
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
