/*
 * Wraps three modal system dialogs as plain calls that return once the user has answered. Text is
 * widened for the system's wide functions, and a chosen path is narrowed again on its way out. The
 * calls share no state. The folder browser alone needs COM around it and a callback, which gets
 * the start folder through the dialog's user parameter.
 */
#include "platform/view/win32/WinDialogs.h"

#include "platform/util/WideText.h"

#include <shlobj.h>

namespace {

int CALLBACK StartBrowseAt(HWND dialog, UINT message, LPARAM, LPARAM start)
{
    // The browser has a window to select in only from this message on; TRUE says start is a path
    // string, not an item list.
    if (message == BFFM_INITIALIZED)
        SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, start);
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
    MessageBoxW(owner, util::ToWideShown(text).c_str(), util::ToWideShown(title).c_str(), type);
}

bool AskYesNo(HWND owner, const std::string& title, const std::string& text)
{
    const UINT type = MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 | (owner != nullptr ? MB_APPLMODAL : MB_TASKMODAL);
    return MessageBoxW(owner, util::ToWideShown(text).c_str(), util::ToWideShown(title).c_str(), type) == IDYES;
}

std::optional<std::string> BrowseForFolder(HWND owner, const std::string& title, const std::string& start)
{
    // The dialog's resizable style needs COM on this thread, for this call only.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const std::wstring wideTitle = util::ToWideShown(title), wideStart = util::ToWideShown(start);
    wchar_t name[MAX_PATH] = L"";
    BROWSEINFOW info{};
    info.hwndOwner = owner;
    info.pszDisplayName = name;
    info.lpszTitle = wideTitle.c_str();
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    info.lpfn = StartBrowseAt;
    // A bare pointer, so wideStart must live until the dialog returns.
    info.lParam = reinterpret_cast<LPARAM>(wideStart.c_str());
    std::optional<std::string> chosen;
    if (LPITEMIDLIST list = SHBrowseForFolderW(&info)) {
        wchar_t path[MAX_PATH];
        // A folder without a file system path leaves chosen empty, as cancelling does.
        if (SHGetPathFromIDListW(list, path))
            chosen = util::FromWide(path);
        CoTaskMemFree(list);
    }
    // S_FALSE, for COM already initialised, also succeeds and needs its CoUninitialize.
    if (SUCCEEDED(com))
        CoUninitialize();
    return chosen;
}
