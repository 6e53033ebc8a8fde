/*
 * Inspects a document's private cloud sync and pushes its pending saves out, and reports and
 * attaches an opened shared session. The coroutines take document and sync as QPointers because
 * either may be destroyed during a wait, and they test a pointer again before using it after one.
 * sendPending works from the document's storage to the sync and then to the engine, finishing each
 * stage before the next, since each may hand work to the one after it.
 */
#include "cloud/sharing/NativeSharingSteps.h"

#include "cloud/sharing/CloudSharingServices.h"
#include "cloud/stores/NativeCloudScriptStore.h"
#include "cloud/sync/CloudScriptStorage.h"
#include "cloud/sync/NativeCloudScriptSync.h"
#include "cloud/sync/NativeCloudSyncEngine.h"
#include "document/ScreenplayDocument.h"
#include "platform/Async.h"
#include "platform/NativeAnalytics.h"

NativeCloudScriptSync* NativeSharingSteps::syncOf(const ScreenplayDocument& document)
{
    return CloudScriptStorage::syncOf(document);
}

bool NativeSharingSteps::savedAtService(const ScreenplayDocument& document)
{
    const NativeCloudScriptSync* sync = syncOf(document);
    if (!sync || !sync->context().store)
        return false;
    const std::optional<NativeCloudScriptRecord> record = sync->context().store->record(sync->documentId());
    // A document without a sync, a store or a record counts as not saved, and so does a record
    // without a revision.
    return record && record->revision;
}

QCoro::Task<std::optional<NativeCloudScriptRecord>> NativeSharingSteps::record(QPointer<NativeCloudScriptSync> sync)
{
    if (!sync || !sync->context().store)
        co_return std::nullopt;
    const std::shared_ptr<NativeCloudSyncEngine> engine = sync->engine();
    // The closure captures the store and the id rather than the sync, so the sync may go away
    // while the read is running. The local engine pointer keeps the engine alive until the read is
    // done.
    auto read = [store = sync->context().store, id = sync->documentId()] { return store->record(id); };
    auto reading = engine->off(std::move(read));
    std::optional<NativeCloudScriptRecord> record = co_await reading;
    co_return record;
}

QCoro::Task<qsizetype> NativeSharingSteps::queued(std::shared_ptr<NativeCloudScriptStore> store, QString documentId)
{
    if (!store)
        co_return 0;
    // The closure owns its store pointer and its copy of the id, so it needs nothing from the
    // caller while it runs in the background.
    auto count = [store, documentId] { return store->queued(documentId).size(); };
    auto counting = runInBackground(std::move(count));
    const qsizetype waiting = co_await counting;
    co_return waiting;
}

QCoro::Task<void> NativeSharingSteps::sendPending(QPointer<ScreenplayDocument> document,
                                                  QPointer<NativeCloudScriptSync> sync)
{
    // Fetched before the first wait, so the engine is still settled if the sync is destroyed
    // during the flush.
    const std::shared_ptr<NativeCloudSyncEngine> engine = sync ? sync->engine() : nullptr;
    if (document) {
        auto flushing = document->scriptStorage().flush();
        co_await flushing;
    }
    if (sync) {
        auto draining = sync->drained();
        co_await draining;
    }
    if (engine) {
        auto settling = engine->settle();
        co_await settling;
    }
}

QCoro::Task<void> NativeSharingSteps::sealAndFlush(QPointer<ScreenplayDocument> document)
{
    if (!document)
        co_return;
    // Unlike sendPending, this calls keepNow before the flush, and it waits for neither the sync
    // to drain nor the engine to settle.
    document->scriptStorage().keepNow();
    auto flushing = document->scriptStorage().flush();
    co_await flushing;
}

void NativeSharingSteps::sendOpened(NativeAnalytics* analytics, const CloudSharedSession& session)
{
    if (!analytics)
        return;
    const CloudSharedSession::State state = session.state();
    // Access other than Edit is reported as read.
    const QString access = state.access == NativeSharedAccess::Edit ? QStringLiteral("edit") : QStringLiteral("read");
    analytics->capture(QStringLiteral("shared_script_opened"),
                       {{QStringLiteral("access"), NativeAnalyticsValue::member(access)},
                        {QStringLiteral("member_role"), NativeAnalyticsValue::member(rawValue(state.role))}});
}

void NativeSharingSteps::observeWindow(ScreenplayDocument& document)
{
    const QList<QObject*> windows = document.windows().main();
    // The list is tested first because first() on an empty QList is undefined, and its entry is
    // tested because it may be null.
    if (!windows.isEmpty() && windows.first() && document.sharedWindow())
        document.sharedWindow()->observe(windows.first());
}
