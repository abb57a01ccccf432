// Payload containers: one member of the install archive, enciphered, naming
// the target of one product file and carrying its MD5.
#include "shell/Unit1.h"

#include "cipher/EncipheredTexts.h"
#include "cipher/ttmp.h"

#include <future>

bool TForm1::UnpackContainer(const std::string& baseName, const std::string& nextBaseName)
{
    Progress->AddProgress(1);

    if (!ExtractContainer(baseName)) {
        ShowError("INTERNAL ERROR E01");
        return false;
    }

    const std::string containerPath = WorkFolder + baseName + ".cry";
    const std::string tempPath = DPath->Text() + "\\xxx.tmp";
    std::string fileProblem;
    // Deciphering is what the install waits for: it runs on a second thread
    // while this one extracts the next container from the archive. Only the
    // deciphering touches the temporary file and the product's folders.
    auto unpacking = std::async(std::launch::async, [&] {
        return Deciphering->DecipherContainerFile(Sys(), containerPath, tempPath, &fileProblem);
    });
    if (!nextBaseName.empty())
        ExtractAhead(nextBaseName);
    if (unpacking.get()) {
        Sys().files->Delete(containerPath);
        return true;
    }
    DiscardExtractedAhead();
    ShowError(fileProblem.empty() ? std::string(Deciphering->DecipherText(EncDigestFailureMessage)) : fileProblem);
    return false;
}

bool TForm1::ExtractContainer(const std::string& baseName)
{
    if (extractedAhead_ && extractedAhead_->baseName == baseName) {
        const ExtractedAhead ahead = std::move(*extractedAhead_);
        extractedAhead_.reset();
        for (const std::string& message : ahead.messages)
            ShowError(message);
        return ahead.extracted;
    }
    DiscardExtractedAhead();
    Zip->FSpecArgs = {baseName + ".cry"};
    Zip->Extract();
    return Zip->ExtractedCount() > 0;
}

void TForm1::ExtractAhead(const std::string& baseName)
{
    Zip->FSpecArgs = {baseName + ".cry"};
    std::vector<std::string> messages = Zip->ExtractHoldingMessages();
    extractedAhead_ = ExtractedAhead{baseName, Zip->ExtractedCount() > 0, std::move(messages)};
}

// A container extracted ahead for an unpack that will not come leaves the
// work folder at once.
void TForm1::DiscardExtractedAhead()
{
    if (extractedAhead_ && extractedAhead_->extracted)
        Sys().files->Delete(WorkFolder + extractedAhead_->baseName + ".cry");
    extractedAhead_.reset();
}
