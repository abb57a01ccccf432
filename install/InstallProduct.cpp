// The wizard's entry into the install: the target the form's fields name,
// the install itself on a thread of its own while the window stays alive,
// and the page it leaves the wizard on. While it runs, Exit, Esc and the
// close box ask whether to stop it, and while they ask, the install does not
// make itself whole; the session's end stops it.
#include "shell/Unit1.h"

#include "cipher/ttmp.h"
#include "install/Destination.h"
#include "install/Installation.h"
#include "install/PrivateFolder.h"

#include <thread>

void TForm1::InstallProduct()
{
    // The archive's members go into a folder made new for this install,
    // never into one found in the temp folder.
    if (WorkFolder.empty())
        WorkFolder = NewWorkFolder(Sys());
    const InstallTarget target{PlainDestination(DPath->Text()), StartMenuFolder, WorkFolder, ProgramFolder};
    Installation installation(Sys(), *Zip, *Deciphering, Events(), target);
    View& view = Application().GetView();
    InstallOutcome outcome = InstallOutcome::Failed;
    bool ended = false;  // set on this thread, by the task the install posts last
    install_ = &installation;
    Sys().system->CatchEndRequests(true);
    std::thread worker([&] {
        try {
            outcome = installation.Run();
        } catch (const std::exception& error) {
            Events().ShowError(error.what());
        }
        view.Post([&ended] { ended = true; });
    });
    view.RunWhile([&] {
        TakeEndRequest();
        return !ended;
    });
    worker.join();
    Sys().system->CatchEndRequests(false);
    install_ = nullptr;

    // A refused install leaves nothing behind, its work folder neither.
    if (outcome == InstallOutcome::Refused) {
        RemoveWorkFolder(*Sys().files, WorkFolder);
        WorkFolder.clear();
    }
    if (outcome == InstallOutcome::Installed) {
        PageNumber = kFinishedPage;
        ShowPage();
    }
    if (closingAfterInstall_)
        Close();
}

bool TForm1::CloseQuery()
{
    if (install_ == nullptr)
        return true;
    // An install that is already making itself whole cannot be taken back:
    // its finished page comes at once, and Exit there closes the window.
    if (!askingToStop_ && !closingAfterInstall_ && install_->HoldCommit()) {
        askingToStop_ = true;
        const bool stop = Application().Ask(
            "Do you want to stop the install? Setup then takes back everything it "
            "has done so far, and the computer is as it was before.");
        askingToStop_ = false;
        if (stop)
            StopInstall();
        install_->ReleaseCommit();
    }
    return false;
}

std::optional<std::string> TForm1::HoldSessionEnd()
{
    if (install_ == nullptr)
        return std::nullopt;
    StopInstall();
    return "Orlisto setup is taking back an install that was not finished.";
}

void TForm1::StopInstall()
{
    if (closingAfterInstall_ || install_ == nullptr)
        return;
    closingAfterInstall_ = true;
    install_->Stop();
}

void TForm1::TakeEndRequest()
{
    switch (Sys().system->TakeEndRequest()) {
    case sys::EndRequest::Close:
        Close();
        break;
    case sys::EndRequest::EndSession:
        HoldSessionEnd();
        break;
    case sys::EndRequest::None:
        break;
    }
}
