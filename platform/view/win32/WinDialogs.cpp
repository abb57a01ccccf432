#include "platform/view/win32/WinDialogs.h"

#include <shlobj.h>

namespace {

int CALLBACK StartBrowseAt(HWND dialog, UINT message, LPARAM, LPARAM start)
{
    if (message == BFFM_INITIALIZED)
        SendMessageA(dialog, BFFM_SETSELECTIONA, TRUE, start);
    return 0;
}

}  // namespace

void ShowMessageBox(HWND owner, MessageKind kind, const std::string& title, const std::string& text)
{
    UINT type = MB_OK;
    if (kind == MessageKind::Information)
        type |= MB_ICONINFORMATION;
    else if (kind == MessageKind::Error)
        type |= MB_ICONERROR;
    type |= owner != nullptr ? MB_APPLMODAL : MB_TASKMODAL;
    MessageBoxA(owner, text.c_str(), title.c_str(), type);
}

std::optional<std::string> BrowseForFolder(HWND owner, const std::string& title, const std::string& start)
{
    // The dialog's resizable style needs COM on this thread, for this call only.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    char name[MAX_PATH] = "";
    BROWSEINFOA info{};
    info.hwndOwner = owner;
    info.pszDisplayName = name;
    info.lpszTitle = title.c_str();
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    info.lpfn = StartBrowseAt;
    info.lParam = reinterpret_cast<LPARAM>(start.c_str());
    std::optional<std::string> chosen;
    if (LPITEMIDLIST list = SHBrowseForFolderA(&info)) {
        char path[MAX_PATH];
        if (SHGetPathFromIDListA(list, path))
            chosen = path;
        CoTaskMemFree(list);
    }
    if (SUCCEEDED(com))
        CoUninitialize();
    return chosen;
}
