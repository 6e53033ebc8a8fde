// Taking the saves a private script stranded into its shared script, and letting go of them once the
// shared script holds them durably.
#include "cloud/sharing/NativeCloudSharing.h"

#include "cloud/sharing/NativeSharingSteps.h"
#include "cloud/stores/NativeCloudCopyStore.h"
#include "cloud/stores/NativeCloudScriptStore.h"
#include "cloud/sync/NativeCloudScriptSync.h"
#include "cloud/sync/NativeCloudSyncEngine.h"

#include <QCoro/QCoroSignal>

#include <limits>

// Shared between a running letGo and those who wait for it. The flag lets a waiter tell the end of
// its own let-go from that of another.
struct NativeCloudSharing::LetGo {
    bool ended = false;
};

// Copies the queued private saves into the shared script, checks that they arrived, and starts the
// let-go that deletes them. Returns a notice for the window, or nothing when there is nothing to
// say. On each failure the private saves stay where they are.
QCoro::Task<std::optional<QString>> NativeCloudSharing::takeInStranded(std::shared_ptr<CloudSharedSession> session)
{
    if (!session)
        co_return std::nullopt;
    const QString id = session->documentId();
    const std::optional<CloudSharingHost::Account> account = m_host->account();
    if (!account)
        co_return std::nullopt;
    auto counting = NativeSharingSteps::queued(account->store, id);
    const qsizetype waiting = co_await counting;
    if (waiting == 0)
        co_return std::nullopt;
    const std::shared_ptr<NativeCloudScriptSync> sync = m_host->sync(id);
    if (!sync)
        co_return std::nullopt;
    QSet<QString>& running = NativeStrandedImports::running();
    if (running.contains(id))
        co_return std::nullopt;
    // Each early exit below has to remove the id again; after a full take-in letGo does it.
    running.insert(id);

    const std::shared_ptr<NativeCloudSyncEngine> privateEngine = sync->engine();
    auto copying = privateEngine->strandedCopy();
    const auto copy = co_await copying;
    // A reader cannot write the saves into the shared script: they stay for a later take-in.
    if (!copy || (*copy && session->state().access != NativeSharedAccess::Edit)) {
        running.remove(id);
        co_return keptUntilEditable();
    }
    // The read worked but found no stranded copy, so there is nothing to take in and no notice to
    // show.
    if (!*copy) {
        running.remove(id);
        co_return std::nullopt;
    }

    const std::shared_ptr<CloudSharedEngine> shared = session->engine();
    const std::shared_ptr<CloudStrandedDrafts> drafts = m_host->services().drafts;
    if (!drafts) {
        running.remove(id);
        co_return keptUntilEditable();
    }
    auto importing = drafts->importDraft((*copy)->save, (*copy)->base, shared);
    const auto imported = co_await importing;
    if (!imported) {
        running.remove(id);
        co_return keptUntilEditable();
    }
    // A successful import is not enough to delete the originals: the shared script is compared
    // with the stranded save first. A failed comparison counts the same as missing changes, and
    // both keep the saves.
    auto checking = drafts->unimportedChanges(shared, (*copy)->save, (*copy)->base);
    const auto missing = co_await checking;
    if (!missing || *missing) {
        running.remove(id);
        co_return keptForNow();
    }

    // The id stays running until the let-go ends, so no second take-in overlaps it.
    auto task = std::make_shared<LetGo>();
    m_lastLetGo = task;
    // Not awaited, so the notice can be shown while the shared script is still flushing. `through`
    // belongs to the same copy that was imported.
    letGo(QPointer<NativeCloudSharing>(this), id, shared, privateEngine, (*copy)->through, task);
    // Collisions come first: with one collision and other changes too, the notice is about both
    // versions.
    if (imported->collided >= 1)
        co_return bothVersions();
    if (imported->changed)
        co_return takenIn();
    co_return std::nullopt;
}

// Holds the engines by shared pointer and this object only weakly, so it can finish after the
// object has gone; it then skips the cleanup and the signal.
QCoro::Task<void> NativeCloudSharing::letGo(QPointer<NativeCloudSharing> self, QString documentId,
                                            std::shared_ptr<CloudSharedEngine> shared,
                                            std::shared_ptr<NativeCloudSyncEngine> privateEngine, qint64 through,
                                            std::shared_ptr<LetGo> task)
{
    if (shared) {
        auto flushing = shared->flush();
        co_await flushing;
        auto reading = shared->health();
        const CloudSharedEngine::Health health = co_await reading;
        // Only a change the shared script can no longer lose lets the private saves go.
        if (health.durable && !health.waitingForKey && !health.tooLarge && health.unsentOrHeld == 0) {
            auto lettingGo = privateEngine->letGoOfStranded(through);
            co_await lettingGo;
            if (self)
                self->forgetSharedPrivateScript(documentId);
        }
    }
    NativeStrandedImports::running().remove(documentId);
    // Set before the signal, because a waiter tests this flag as soon as the signal wakes it.
    task->ended = true;
    if (self)
        Q_EMIT self->strandedLetGoEnded();
}

// Waits for the let-go that was latest at the time of the call, and returns at once if there was
// none. The signal serves all let-gos, so the loop tests its own task's flag after each wake-up.
QCoro::Task<void> NativeCloudSharing::lastStrandedLetGo()
{
    const std::shared_ptr<LetGo> task = m_lastLetGo;
    while (task && !task->ended) {
        auto ending = qCoro(this, &NativeCloudSharing::strandedLetGoEnded);
        co_await ending;
    }
}

void NativeCloudSharing::forgetSharedPrivateScript(const QString& documentId)
{
    const std::optional<CloudSharingHost::Account> account = m_host->account();
    if (!account || !account->store)
        return;
    // Saves still waiting never reached the service: the take-in deals with them first.
    if (!account->store->queued(documentId).isEmpty())
        return;
    m_host->forgetSync(documentId);
    // The largest qint64 as the bound leaves no queued save above it.
    account->store->removeQueued(documentId, std::numeric_limits<qint64>::max());
    account->store->removeRecord(documentId);
    // Asked again, since the account may have changed during the calls above.
    const std::optional<CloudSharingHost::Account> again = m_host->account();
    if (again && again->copies)
        again->copies->remove(documentId);
    m_host->refreshQueueDepth();
}
