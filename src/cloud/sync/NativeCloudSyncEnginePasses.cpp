// Upload passes one at a time, waiting for an idle engine, and settling a script before it changes
// storage. The flags, not a lock, keep passes and checks apart: the engine is reentrant at every wait.
// Callers hold the engine for as long as they await it.
#include "cloud/sync/NativeCloudSyncEngine.h"

#include "cloud/stores/NativeCloudScriptStore.h"
#include "cloud/sync/NativeClockSleep.h"
#include "cloud/sync/NativeCloudScriptSync.h"

namespace {

constexpr double idlePollSeconds = 0.020;

} // namespace

QCoro::Task<> NativeCloudSyncEngine::sync()
{
    const std::shared_ptr<NativeCloudSyncEngine> keep = weak_from_this().lock();
    if (m_isUploading) {
        m_wantsAnotherPass = true;
        co_return;
    }
    m_isUploading = true;
    m_wantsAnotherPass = false;
    for (;;) {
        auto upload = uploadWaitingSaves();
        co_await upload;
        if (!m_wantsAnotherPass || m_context.store->queued(m_documentId).isEmpty())
            break;
        m_wantsAnotherPass = false;
    }
    m_isUploading = false;

    if (const std::optional<qint64> deferred = std::exchange(m_deferredCheck, std::nullopt)) {
        auto check = checkForChanges(deferred);
        co_await check;
    }
}

QCoro::Task<> NativeCloudSyncEngine::waitUntilIdle()
{
    const std::shared_ptr<NativeCloudSyncEngine> keep = weak_from_this().lock();
    while (m_isUploading) {
        // The sync object's clock; the engine outliving it polls on the system's.
        const std::shared_ptr<NativeSharedClock> clock =
            owner() ? owner()->sharedClock() : NativeCloudScriptSync::systemClock();
        auto nap = sleepFor(clock, idlePollSeconds);
        co_await nap;
    }
}

QCoro::Task<> NativeCloudSyncEngine::settle()
{
    const std::shared_ptr<NativeCloudSyncEngine> keep = weak_from_this().lock();
    co_await waitUntilIdle();
    // The wait ended with the engine idle and nothing ran since, so this is a pass of settle's own.
    co_await sync();
    co_await waitUntilIdle();
    co_await checkForChanges(std::nullopt);
}
