// The install's payload containers, deciphered side by side in their order.
#include "install/ContainerPipeline.h"

#include "cipher/EncipheredTexts.h"
#include "cipher/ttmp.h"
#include "install/DecipherContainerFile.h"
#include "install/Installation.h"
#include "install/PlainContainer.h"
#include "install/UnpackingTurn.h"
#include "platform/vcl/ZipBuilder.h"

#include <future>
#include <new>
#include <stdexcept>

namespace {

// Container k's place in the order, as its unpacking sees it.
class PlaceInOrder final : public UnpackingTurn {
public:
    PlaceInOrder(ContainerOrder& order, std::size_t k, InstallJournal& journal)
        : order_(order), k_(k), journal_(journal)
    {
    }

    // Answers at once, where WaitForTempFile waits. The Target stage counts as well as TempFile.
    bool HoldsTempFile() override
    {
        const ContainerOrder::Stage stage = order_.StageOf(k_);
        return stage == ContainerOrder::Stage::TempFile || stage == ContainerOrder::Stage::Target;
    }
    bool WaitForTempFile() override { return order_.WaitForTempFile(k_); }
    bool WaitForTarget() override { return order_.WaitForTarget(k_); }
    bool Stopped() override { return order_.StageOf(k_) == ContainerOrder::Stage::Stopped; }
    void TempFileGone() override { order_.TempFileGone(k_); }
    bool MakeWayFor(const std::string& path) override { return journal_.MakeWayFor(path); }

private:
    ContainerOrder& order_;
    const std::size_t k_;
    InstallJournal& journal_;
};

// What a container's thread hands back through its future. When a check failed rather than the
// file system or memory, problem stays empty.
struct Unpacked {
    bool unpacked = false;
    std::string problem;
};

}  // namespace

// One container with its thread. The thread works on this object by reference, so it lives behind
// a unique_ptr and keeps its address. The job is declared last and so destroyed first: a future
// from std::async waits for its thread on destruction, while turn and baseName still exist.
struct ContainerPipeline::Container {
    Container(ContainerOrder& order, std::size_t k, InstallJournal& journal, std::string name)
        : baseName(std::move(name)), turn(order, k, journal)
    {
    }
    const std::string baseName;
    PlaceInOrder turn;
    bool extracted = false;
    std::vector<std::string> messages;
    std::future<Unpacked> job;
};

ContainerPipeline::ContainerPipeline(TZipBuilder& zip, ttmp& deciphering, sys::Services& services,
                                     InstallJournal& journal, const InstallTarget& target,
                                     std::vector<std::string> baseNames)
    : zip_(zip),
      passphrase_(deciphering.DecipherText(EncContainerPassphrase)),
      services_(services),
      journal_(journal),
      workFolder_(target.workFolder),
      productFolder_(target.destination),
      tempPath_(target.destination + "\\xxx.tmp")
{
    // The size before each push is the container's index, so the places run 0, 1, 2 in the order
    // of the names.
    for (std::string& name : baseNames)
        containers_.push_back(std::make_unique<Container>(order_, containers_.size(), journal_, std::move(name)));
}

ContainerPipeline::~ContainerPipeline()
{
    // Stopping comes before the waiting; otherwise the wait below could last until whole
    // containers were unpacked.
    order_.StopAll();
    for (const auto& container : containers_) {
        // Not valid when the container was never extracted, or when Unpack has already taken the
        // result.
        if (container->job.valid())
            container->job.wait();
        // Deleted only after its thread has ended, since the thread may have the file open.
        // DecipherContainerFile deletes it too, but not when it gives up before deciphering, for
        // example because the temporary file cannot be created.
        if (container->extracted)
            services_.files->Delete(workFolder_ + container->baseName + ".cry");
    }
}

// Extracts container k from the archive, keeping what went wrong for the
// container's report, and starts deciphering it on a thread of its own.
void ContainerPipeline::Extract(std::size_t k)
{
    Container& container = *containers_[k];
    zip_.FSpecArgs = {container.baseName + ".cry"};
    TZipBuilder::Extraction extraction = zip_.Extract();
    container.messages = std::move(extraction.problems);
    container.extracted = extraction.extracted > 0;
    if (!container.extracted)
        return;
    // The async policy is given because the default one may put the work off until get(), and then
    // nothing would overlap.
    container.job = std::async(std::launch::async, [this, k, &container] {
        Unpacked result;
        try {
            // The temporary file is unpacked only once it holds the whole plain container; a
            // failed deciphering skips the second step.
            result.unpacked =
                DecipherContainerFile(services_, passphrase_, workFolder_ + container.baseName + ".cry", tempPath_,
                                      &result.problem, &container.turn) &&
                UnpackPlainContainer(services_, tempPath_, productFolder_, &result.problem, &container.turn);
        } catch (const std::bad_alloc&) {
            result.problem = "There is not enough memory to unpack " + container.baseName + ".";
        } catch (const std::exception& error) {
            result.problem = "Unpacking " + container.baseName + " failed: " + error.what();
        } catch (...) {
            result.problem = "Unpacking " + container.baseName + " failed.";
        }
        // Every end of the work comes through here, exceptions included, because they are caught
        // above. One that escaped would leave the order without word of how k ended.
        if (result.unpacked)
            order_.Passed(k);
        else
            order_.Failed(k);
        return result;
    });
}

ContainerPipeline::Outcome ContainerPipeline::Unpack(const std::string& baseName)
{
    // Calls are counted, so each container has one turn: the first call must name the first
    // container, the second call the second.
    const std::size_t k = next_++;
    if (k >= containers_.size() || containers_[k]->baseName != baseName)
        throw std::logic_error("the containers are unpacked in the order they were given");
    Container& container = *containers_[k];
    // The first one is extracted now; each later one was extracted while the
    // one before it deciphered.
    if (k == 0)
        Extract(k);
    // Container k is already deciphering, so this extraction overlaps it. With three containers,
    // the first call extracts 0 and 1 and waits for 0, the second extracts 2 and waits for 1, the
    // third extracts nothing. When k was not extracted, the next one is not extracted either, and
    // a call for it reports that.
    if (container.extracted && k + 1 < containers_.size())
        Extract(k + 1);

    Outcome outcome;
    outcome.extractionMessages = std::move(container.messages);
    outcome.extracted = container.extracted;
    if (!container.extracted) {
        // No thread was started for k, so its end is reported to the order here.
        order_.Failed(k);
        return outcome;
    }
    // Waits for the thread to end, and leaves the job invalid, so that the destructor does not
    // wait for it again.
    const Unpacked unpacked = container.job.get();
    outcome.unpacked = unpacked.unpacked;
    outcome.problem = unpacked.problem;
    // A container that was finished before the stop still counts as unpacked, not as stopped.
    outcome.stopped = !outcome.unpacked && order_.StageOf(k) == ContainerOrder::Stage::Stopped;
    return outcome;
}

void ContainerPipeline::Stop()
{
    // Does not wait: the threads notice when they next ask their turn, and Unpack or the
    // destructor waits for them.
    order_.StopAll();
}
