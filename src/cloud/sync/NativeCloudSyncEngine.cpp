/*
 * Links the engine to the sync object that owns it: the window's model and the clock are read
 * through that object, and status, sync time and the waiting count are published back to it. The
 * owner is looked up anew for each use, so once it is gone publishing does nothing and a snapshot
 * comes back empty. The network code sets are computed from NativeCloudNetworkFailure and then
 * kept.
 */
#include "cloud/sync/NativeCloudSyncEngine.h"

#include "cloud/service/NativeCloudNetworkFailure.h"
#include "cloud/stores/NativeCloudScriptStore.h"
#include "cloud/sync/NativeCloudScriptSync.h"
#include "cloud/sync/NativeCloudScriptSyncError.h"
#include "model/QuirewellDocumentModel.h"
#include "platform/NativeSharedClock.h"
#include "platform/SerialExecutor.h"

#include <QDateTime>

NativeCloudSyncEngine::NativeCloudSyncEngine(QString documentId, NativeCloudSyncContext context)
    : m_documentId(std::move(documentId))
    , m_context(std::move(context))
    , m_executor(std::make_unique<SerialExecutor>(QStringLiteral("cloud sync engine")))
{}

NativeCloudSyncEngine::~NativeCloudSyncEngine() = default;

NativeCloudScriptSync* NativeCloudSyncEngine::owner() const
{
    return qobject_cast<NativeCloudScriptSync*>(m_owner.data());
}

std::optional<NativeCloudSyncEngine::HostSnapshot> NativeCloudSyncEngine::hostSnapshot() const
{
    NativeCloudScriptSync* sync = owner();
    if (!sync)
        return std::nullopt;
    NativeCloudScriptHost* host = sync->host();
    if (!host)
        return std::nullopt;
    // Model and edit count are read together with no suspension between them, so
    // applyIfUnchanged() can later tell whether an edit came after this very model.
    return HostSnapshot{host->cloudModel(), sync->localChanges()};
}

QDateTime NativeCloudSyncEngine::now() const
{
    NativeCloudScriptSync* sync = owner();
    const std::shared_ptr<NativeSharedClock> clock = sync ? sync->sharedClock() : NativeCloudScriptSync::systemClock();
    return clock->now();
}

std::optional<QDateTime> NativeCloudSyncEngine::sendNotBefore() const
{
    // The wait ends at the exact moment stored: with a limit of 12:00:30, the limit is returned at
    // 12:00:29 and nothing at 12:00:30.
    if (m_sendNotBefore && now() < *m_sendNotBefore)
        return m_sendNotBefore;
    return std::nullopt;
}

void NativeCloudSyncEngine::publishStatus(const NativeCloudScriptSyncStatus& status)
{
    if (NativeCloudScriptSync* sync = owner())
        sync->setStatus(status);
}

NativeAnyError NativeCloudSyncEngine::whyNoKey() const
{
    if (m_context.whyNoKey)
        return m_context.whyNoKey();
    return NativeAnyError(NativeCloudScriptSyncError::locked());
}

void NativeCloudSyncEngine::publishLastSyncedAt()
{
    if (NativeCloudScriptSync* sync = owner())
        sync->setLastSyncedAt(QDateTime::currentDateTimeUtc());
}

QCoro::Task<> NativeCloudSyncEngine::refreshWaitingSaves()
{
    // Captures copies of the store pointer and the id, so the counting itself reads nothing
    // through the engine.
    auto count = [store = m_context.store, documentId = m_documentId] { return store->queued(documentId).size(); };
    auto counting = off(std::move(count));
    const qsizetype waiting = co_await counting;
    // Looked up only after the await, because the sync object can go away while the count is
    // running.
    if (NativeCloudScriptSync* sync = owner())
        sync->setWaitingSaves(int(waiting));
}

namespace {

QSet<QNetworkReply::NetworkError> codesWhere(bool (*keep)(NativeCloudNetworkFailure::Meaning))
{
    QSet<QNetworkReply::NetworkError> codes;
    // Qt's error values have gaps, so some numbers tried here name no error; a code without a
    // meaning is left out.
    for (int code = 0; code <= int(QNetworkReply::UnknownServerError); ++code) {
        const auto error = QNetworkReply::NetworkError(code);
        if (const auto meaning = NativeCloudNetworkFailure::meaning(error); meaning && keep(*meaning))
            codes.insert(error);
    }
    return codes;
}

} // namespace

const QSet<QNetworkReply::NetworkError>& NativeCloudSyncEngine::neverSentCodes()
{
    static const QSet<QNetworkReply::NetworkError> codes = codesWhere(
        [](NativeCloudNetworkFailure::Meaning meaning) { return NativeCloudNetworkFailure::isNeverSent(meaning); });
    return codes;
}

const QSet<QNetworkReply::NetworkError>& NativeCloudSyncEngine::offlineCodes()
{
    // Accepts every code that has a meaning, so this set contains all of neverSentCodes().
    static const QSet<QNetworkReply::NetworkError> codes =
        codesWhere([](NativeCloudNetworkFailure::Meaning) { return true; });
    return codes;
}
