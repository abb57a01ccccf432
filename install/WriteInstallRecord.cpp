// The installation record: where the product was installed, for the uninstall.
#include "shell/Unit1.h"

#include "platform/vcl/IniFiles.h"

void TForm1::WriteInstallRecord()
{
    TIniFile record(*Sys().files, DPath->Text() + "\\orlisto.cfg");
    record.WriteString("Common", "Install", DPath->Text() + "\\");
}
