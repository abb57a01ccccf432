// Payload containers: one member of the install archive, enciphered, naming
// the target of one product file and carrying its MD5.
#include "install/Installation.h"

#include "cipher/EncipheredTexts.h"
#include "cipher/ttmp.h"
#include "install/ContainerPipeline.h"

bool UnpackContainer(ContainerPipeline& containers, const std::string& baseName, ttmp& deciphering,
                     InstallEvents& events)
{
    events.Stepped();
    const ContainerPipeline::Outcome outcome = containers.Unpack(baseName);
    if (outcome.stopped)
        return false;  // the install stops: nothing to tell
    for (const std::string& message : outcome.extractionMessages)
        events.ShowError(message);
    if (!outcome.extracted) {
        events.ShowError("INTERNAL ERROR E01");
        return false;
    }
    if (outcome.unpacked)
        return true;
    events.ShowError(outcome.problem.empty() ? deciphering.DecipherText(EncDigestFailureMessage) : outcome.problem);
    return false;
}
