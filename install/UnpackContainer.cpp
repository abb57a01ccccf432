// Payload containers: one member of the install archive, enciphered, naming
// the target of one product file and carrying its MD5.
#include "shell/Unit1.h"

#include "cipher/EncipheredTexts.h"
#include "cipher/ttmp.h"
#include "install/ContainerJob.h"

bool TForm1::UnpackContainer(const std::string& baseName, const std::string& nextBaseName)
{
    Progress->AddProgress(1);

    std::shared_ptr<ContainerJob> job =
        extractedAhead_ && extractedAhead_->baseName == baseName ? extractedAhead_->job : nullptr;
    if (!ExtractContainer(baseName)) {
        ShowError("INTERNAL ERROR E01");
        return false;
    }

    const std::string containerPath = WorkFolder + baseName + ".cry";
    const std::string tempPath = DPath->Text() + "\\xxx.tmp";
    // Deciphering is what the install waits for, so it never rests: while
    // one container deciphers on a thread of its own, this one extracts the
    // next and starts deciphering it too. That one writes the temporary file
    // once this one has let it go, and its product file only after this one
    // has passed its digest check.
    if (!job)
        job = std::make_shared<ContainerJob>(*Deciphering, Sys(), containerPath, tempPath, true);
    if (!nextBaseName.empty()) {
        ExtractAhead(nextBaseName);
        if (extractedAhead_->extracted) {
            extractedAhead_->job = std::make_shared<ContainerJob>(
                *Deciphering, Sys(), WorkFolder + nextBaseName + ".cry", tempPath, false);
            job->Turn().WaitTempFileFreed();
            extractedAhead_->job->Turn().HandTempFile();
        }
    }
    bool unpacked = false;
    try {
        unpacked = job->Result();
    } catch (...) {
        DiscardExtractedAhead();  // an error that ends the install ends the next unpacking too
        throw;
    }
    if (unpacked) {
        if (extractedAhead_ && extractedAhead_->job)
            extractedAhead_->job->Turn().Allow(true);
        Sys().files->Delete(containerPath);
        return true;
    }
    DiscardExtractedAhead();
    ShowError(job->FileProblem().empty() ? std::string(Deciphering->DecipherText(EncDigestFailureMessage))
                                         : job->FileProblem());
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
    extractedAhead_ = ExtractedAhead{baseName, Zip->ExtractedCount() > 0, std::move(messages), nullptr};
}

// A container extracted ahead for an unpack that will not come is stopped,
// if it started, and leaves the work folder at once.
void TForm1::DiscardExtractedAhead()
{
    if (!extractedAhead_)
        return;
    extractedAhead_->job.reset();
    if (extractedAhead_->extracted)
        Sys().files->Delete(WorkFolder + extractedAhead_->baseName + ".cry");
    extractedAhead_.reset();
}
