// The wizard's entry into the install: the target the form's fields name,
// the install itself, and the page it leaves the wizard on.
#include "shell/Unit1.h"

#include "cipher/ttmp.h"
#include "install/Destination.h"
#include "install/Installation.h"

void TForm1::InstallProduct()
{
    const InstallTarget target{PlainDestination(DPath->Text()), StartMenuFolder, WorkFolder, ProgramFolder};
    if (Installation(Sys(), *Zip, *Deciphering, Events(), target).Run() == InstallOutcome::Installed) {
        PageNumber = 7;
        ShowPage();
    }
}
