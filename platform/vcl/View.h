#pragma once

#include <string>

class TControl;
class TForm;

enum class MessageKind { Plain, Information, Error };

// What draws the window. The form and its controls only change their model;
// the view shows the change (at once: the install runs on the user-interface
// thread and does not return to the loop until it ends).
class View {
public:
    virtual ~View() = default;
    virtual void Changed(TControl& control) = 0;
    // A modal message box with one OK button; returns when it is answered.
    virtual void ShowMessage(MessageKind kind, const std::string& title, const std::string& text) = 0;
    // The message loop: runs until the form has closed.
    virtual void Run(TForm& form) = 0;
};
