/*
 * Gives each document a recovery recorder built over one shared set of stores and one shared
 * clock. A snapshot travels from the document's callback through the provider built in
 * makeRecorder, which repacks it as the recorder's own Snapshot type. Calls from the document
 * travel the other way, through Recording, which forwards them to the recorder it owns. flush
 * bypasses the recorders and goes to the recovery store they share.
 */
#include "recovery/RecoveryRecorders.h"

#include "recovery/ScreenplayRecoveryRecorder.h"
#include "recovery/ScreenplayRecoveryStore.h"
#include "recovery/VersionStoreRecording.h"

namespace {

// Sole owner of its recorder, so letting go of the recording destroys the recorder with it.
class Recording final : public ScreenplayRecoveryRecording {
public:
    explicit Recording(std::unique_ptr<ScreenplayRecoveryRecorder> recorder)
        : m_recorder(std::move(recorder))
    {}

    void documentChanged(const QDateTime& at) override { m_recorder->documentChanged(at); }
    void recordNow() override { m_recorder->recordNow(); }
    void discard() override { m_recorder->discard(); }

private:
    std::unique_ptr<ScreenplayRecoveryRecorder> m_recorder;
};

} // namespace

RecoveryRecorders::RecoveryRecorders(ScreenplayStores stores, std::shared_ptr<NativeSharedClock> clock)
    : m_stores(std::move(stores))
    , m_clock(std::move(clock))
{}

ScreenplayDocumentStores RecoveryRecorders::documentStores(const ScreenplayStores& stores,
                                                           std::shared_ptr<NativeSharedClock> clock)
{
    return {std::make_shared<RecoveryRecorders>(stores, std::move(clock)),
            std::make_shared<VersionStoreRecording>(stores.versions)};
}

std::unique_ptr<ScreenplayRecoveryRecording>
RecoveryRecorders::makeRecorder(const QUuid& id, double quietDelay, double longestDelay,
                                ScreenplayRecoverySnapshotProvider snapshot, ScreenplayRecoveryOutcome outcome)
{
    auto provider = [snapshot = std::move(snapshot)]() -> std::optional<ScreenplayRecoveryRecorder::Snapshot> {
        // An unset callback is never called; it gives no snapshot, just as a callback that returns
        // nothing does.
        const std::optional<ScreenplayRecoverySnapshot> taken = snapshot ? snapshot() : std::nullopt;
        if (!taken)
            return std::nullopt;
        return ScreenplayRecoveryRecorder::Snapshot{taken->model, taken->title, taken->filePath, taken->sealed};
    };
    auto recorder = std::make_unique<ScreenplayRecoveryRecorder>(m_stores, std::move(provider), m_clock, id, quietDelay,
                                                                 longestDelay);
    // Set before the recorder is handed out, so no call made through the recording can come ahead
    // of it.
    recorder->setOutcome(std::move(outcome));
    return std::make_unique<Recording>(std::move(recorder));
}

void RecoveryRecorders::flush()
{
    m_stores.recovery->flush();
}
