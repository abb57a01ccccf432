// Payload containers: one member of the install archive, enciphered, naming
// the target of one product file and carrying its MD5.
#include "shell/Unit1.h"

#include "cipher/EncipheredTexts.h"
#include "cipher/ttmp.h"
#include "install/ContainerPipeline.h"

bool TForm1::UnpackContainer(ContainerPipeline& containers, const std::string& baseName)
{
    Progress->AddProgress(1);
    const ContainerPipeline::Outcome outcome = containers.Unpack(baseName);
    for (const std::string& message : outcome.extractionMessages)
        ShowError(message);
    if (!outcome.extracted) {
        ShowError("INTERNAL ERROR E01");
        return false;
    }
    if (outcome.unpacked)
        return true;
    ShowError(outcome.problem.empty() ? std::string(Deciphering->DecipherText(EncDigestFailureMessage))
                                      : outcome.problem);
    return false;
}
