// Payload containers: one member of the install archive, enciphered, naming
// the target of one product file and carrying its MD5.
#include "shell/Unit1.h"

#include "cipher/EncipheredTexts.h"
#include "cipher/ttmp.h"

bool TForm1::UnpackContainer(const std::string& baseName)
{
    Progress->AddProgress(1);

    Zip->FSpecArgs.clear();
    Zip->FSpecArgs.push_back(baseName + ".cry");
    Zip->Extract();
    if (Zip->ExtractedCount() == 0) {
        ShowError("INTERNAL ERROR E01");
        return false;
    }

    const std::string containerPath = WorkFolder + baseName + ".cry";
    const std::string tempPath = DPath->Text() + "\\xxx.tmp";
    std::string fileProblem;
    if (Deciphering->DecipherContainerFile(Sys(), containerPath, tempPath, &fileProblem)) {
        Sys().files->Delete(containerPath);
        return true;
    }
    ShowError(fileProblem.empty() ? std::string(Deciphering->DecipherText(EncDigestFailureMessage)) : fileProblem);
    return false;
}
