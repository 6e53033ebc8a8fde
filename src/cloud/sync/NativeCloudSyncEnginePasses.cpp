// Upload passes one at a time, waiting for an idle engine, and settling a script before it changes
// storage. The flags, not a lock, keep passes and checks apart: the engine is reentrant at every wait.
#include "cloud/sync/NativeCloudSyncEngine.h"

#include "cloud/stores/NativeCloudScriptStore.h"
#include "cloud/sync/NativeClockSleep.h"
#include "cloud/sync/NativeCloudScriptSync.h"

namespace {

constexpr double idlePollSeconds = 0.020;

} // namespace

QCoro::Task<> NativeCloudSyncEngine::sync()
{
    const auto keepAlive = weak_from_this().lock();
    if (m_isUploading) {
        m_wantsAnotherPass = true;
        co_return;
    }
    m_isUploading = true;
    m_wantsAnotherPass = false;
    for (;;) {
        co_await uploadWaitingSaves();
        if (!m_wantsAnotherPass)
            break;
        auto count = [store = m_context.store, documentId = m_documentId] { return store->queued(documentId).size(); };
        auto counting = off(std::move(count));
        if (co_await counting == 0)
            break;
        m_wantsAnotherPass = false;
    }
    m_isUploading = false;

    if (const std::optional<qint64> deferred = std::exchange(m_deferredCheck, std::nullopt))
        co_await checkForChanges(deferred);
}

QCoro::Task<> NativeCloudSyncEngine::waitUntilIdle()
{
    const auto keepAlive = weak_from_this().lock();
    while (m_isUploading) {
        // The sync object's clock; an engine that outlived it polls on the system's.
        const std::shared_ptr<NativeSharedClock> clock =
            owner() ? owner()->sharedClock() : NativeCloudScriptSync::systemClock();
        co_await sleepFor(clock, idlePollSeconds);
    }
}

QCoro::Task<> NativeCloudSyncEngine::settle()
{
    const auto keepAlive = weak_from_this().lock();
    co_await waitUntilIdle();
    // The wait ended with the engine idle and nothing ran since, so this pass is settle's own.
    co_await sync();
    co_await waitUntilIdle();
    co_await checkForChanges(std::nullopt);
}
