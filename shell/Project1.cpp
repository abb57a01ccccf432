// The program entry: the application object, the main window, the command
// line and the message loop. The exit code is always 0.
#include "shell/Unit1.h"

int Project1(sys::Services& services, View& view)
{
    // One setup program at a time on a machine: two share the journal, the
    // destination and the registry, and would undo each other's files. The
    // lock is held to the very end.
    std::unique_ptr<sys::SetupLock> onlySetup;
    TApplication application(services, view);
    try {
        application.Title = "Orlisto";
        onlySetup = services.system->LockSetup();
        if (!onlySetup) {
            application.MessageBox(MessageKind::Information, "The Orlisto setup program is already running.");
        } else {
            Form1 = application.CreateForm<TForm1>();
            if (!Form1->StopFlag) {
                Form1->ApplyCommandLine(ParamStr(application, 1));
                application.Run();
            }
        }
    } catch (const std::exception& error) {
        application.ShowException(error);
    }
    Form1 = nullptr;
    return 0;
}
