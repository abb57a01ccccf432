#pragma once

#include "install/ContainerOrder.h"

#include <memory>
#include <string>
#include <vector>

class InstallJournal;
struct InstallTarget;
class TZipBuilder;
class ttmp;
namespace sys {
struct Services;
}

// The payload containers of one install, unpacked in their order. Each is
// deciphered on a thread of its own: while one deciphers, the next is
// extracted from the archive and starts deciphering too, kept in step by a
// ContainerOrder. The containers are extracted into the target's work folder
// and unpacked into its destination, through the temporary file there; every
// file the threads write goes through the journal. When the pipeline goes,
// every thread has ended and no extracted container is left in the work
// folder, however the install ends.
class ContainerPipeline {
public:
    ContainerPipeline(TZipBuilder& zip, ttmp& deciphering, sys::Services& services, InstallJournal& journal,
                      const InstallTarget& target, std::vector<std::string> baseNames);
    ~ContainerPipeline();
    ContainerPipeline(const ContainerPipeline&) = delete;
    ContainerPipeline& operator=(const ContainerPipeline&) = delete;

    struct Outcome {
        std::vector<std::string> extractionMessages;  // the archive component's, held back for this turn
        bool extracted = false;
        bool unpacked = false;  // the product file stands at its target with the right digest
        std::string problem;    // why it failed, when no check did (the file system, memory); else empty
        bool stopped = false;   // it ended because the pipeline was stopped
    };
    // Unpacks the next container of the list, which must be baseName, and
    // waits for its end.
    Outcome Unpack(const std::string& baseName);
    // Stops every container at its next block, leaving nothing; from any thread.
    void Stop();

private:
    struct Container;
    void Extract(std::size_t k);

    TZipBuilder& zip_;
    const std::string passphrase_;  // the containers'

    sys::Services& services_;
    InstallJournal& journal_;
    const std::string workFolder_;
    const std::string productFolder_;
    const std::string tempPath_;
    ContainerOrder order_;
    std::vector<std::unique_ptr<Container>> containers_;
    std::size_t next_ = 0;
};
