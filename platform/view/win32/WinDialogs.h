#pragma once

#include "platform/vcl/View.h"

#include <windows.h>

#include <optional>
#include <string>

// The system's message box with one OK button, modal to owner; without an
// owner (before the window exists) it stands alone.
void ShowMessageBox(HWND owner, MessageKind kind, const std::string& title, const std::string& text);

// The system's question box with Yes and No, modal to owner; true for Yes.
bool AskYesNo(HWND owner, const std::string& title, const std::string& text);

// The system's folder browser, opened at start; the chosen folder, or
// nothing when it is cancelled.
std::optional<std::string> BrowseForFolder(HWND owner, const std::string& title, const std::string& start);
