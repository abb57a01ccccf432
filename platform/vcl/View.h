#pragma once

#include <functional>
#include <string>

class TControl;
class TForm;

enum class MessageKind { Plain, Information, Error, Question };

// What draws the window. The form and its controls only change their model,
// on the thread of the loop; the view shows the change. Work that takes long
// (the install) runs on a thread of its own and has the loop's thread do what
// touches the window (Post), while the loop goes on (RunWhile).
class View {
public:
    virtual ~View() = default;
    virtual void Changed(TControl& control) = 0;
    // A modal message box with one OK button; returns when it is answered.
    virtual void ShowMessage(MessageKind kind, const std::string& title, const std::string& text) = 0;
    // A modal question with Yes and No buttons; true for Yes.
    virtual bool Ask(const std::string& title, const std::string& text) = 0;
    // The message loop: runs until the form has closed.
    virtual void Run(TForm& form) = 0;
    // Runs the loop as Run does, input and posted tasks included, while
    // busy() holds, asking it again at least every tenth of a second. On the
    // loop's thread, also from inside an event handler.
    virtual void RunWhile(const std::function<bool()>& busy) = 0;
    // Has the loop's thread run a task soon, tasks in the order posted. From
    // any thread.
    virtual void Post(std::function<void()> task) = 0;
};
