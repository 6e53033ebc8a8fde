#include "cloud/sync/NativeCloudSyncEngine.h"

#include "cloud/service/NativeCloudSyncAPI.h"
#include "cloud/stores/NativeCloudScriptStore.h"
#include "cloud/sync/NativeCloudScriptSync.h"
#include "cloud/sync/NativeScriptMerge.h"
#include "model/QuirewellDocumentModel.h"
#include "platform/NativeAnalytics.h"
#include "recovery/ScreenplayVersionStore.h"

#include <QDateTime>
#include <QPointer>

#include <limits>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Conditional showings of a merge before the newest local state is merged and shown regardless.
constexpr int showingRetries = 4;

} // namespace

QCoro::Task<NativeCloudSyncEngine::Result<void>>
NativeCloudSyncEngine::integrate(NativeCloudRow remote, QuirewellDocumentModel remoteModel,
                                 std::optional<QuirewellDocumentModel> base, Key key)
{
    const auto keepAlive = weak_from_this().lock();
    // A save whose answer was lost may be what the service holds: then there is nothing to merge, and
    // merging it with the text typed since would set the writer's own words beside themselves.
    auto recognising = ownSaveLanded(remote, remoteModel, key);
    Result<bool> own = co_await recognising;
    if (!own)
        co_return std::unexpected(std::move(own.error()));
    if (*own)
        co_return {};

    const QPointer<NativeCloudScriptSync> start = owner();
    int attempts = 0;
    NativeScriptMerge::Outcome outcome;
    QuirewellDocumentModel local;
    for (;;) {
        const std::optional<HostSnapshot> snapshot = hostSnapshot();
        if (snapshot) {
            local = snapshot->model;
        } else {
            auto newest = newestWaitingModel(key);
            Result<std::optional<QuirewellDocumentModel>> waiting = co_await newest;
            if (!waiting)
                co_return std::unexpected(std::move(waiting.error()));
            local = *waiting ? std::move(**waiting) : base ? *base : remoteModel;
        }
        auto merge = [base, local, remoteModel] {
            NativeScriptMerge::Outcome merged = NativeScriptMerge::merge(base, local, remoteModel);
            const bool changed =
                ScreenplayVersionStore::contentHash(merged.merged) != ScreenplayVersionStore::contentHash(local);
            return std::pair{std::move(merged), changed};
        };
        auto merging = off(std::move(merge));
        std::pair<NativeScriptMerge::Outcome, bool> merged = co_await merging;
        outcome = std::move(merged.first);
        const bool changesLocal = merged.second;
        if (!snapshot || !changesLocal || !start)
            break;
        if (start->applyIfUnchanged(outcome.merged, snapshot->changes))
            break;
        if (attempts < showingRetries) {
            ++attempts;
            continue;
        }
        // The writer kept typing through every attempt: merge the newest text here and show it at once.
        NativeCloudScriptHost* host = start->host();
        if (host)
            local = host->cloudModel();
        outcome = NativeScriptMerge::merge(base, local, remoteModel);
        if (host)
            host->applyCloudModel(outcome.merged);
        start->noteUpdatedFromElsewhere();
        break;
    }

    auto readBefore = [store = m_context.store, documentId = m_documentId] { return store->record(documentId); };
    auto readingBefore = off(std::move(readBefore));
    const std::optional<NativeCloudScriptRecord> before = co_await readingBefore;
    auto adopting = adopt(remote, key);
    Result<void> adopted = co_await adopting;
    if (!adopted)
        co_return adopted;

    auto hashing = contentHash(remoteModel);
    const QString remoteHash = co_await hashing;
    auto hashingMerged = contentHash(outcome.merged);
    const QString mergedHash = co_await hashingMerged;
    const std::optional<QString> knownBefore = std::exchange(m_lastKnownHash, remoteHash);
    const bool mergedDiffers = mergedHash != remoteHash;

    // The merged script is queued before the saves it replaces go, so a failure leaves the local side
    // in the outbox rather than nowhere.
    qint64 through = std::numeric_limits<qint64>::max();
    if (mergedDiffers) {
        auto queueing = enqueue(outcome.merged);
        Result<std::optional<NativeQueuedSave>> queued = co_await queueing;
        if (!queued) {
            // Back to where the waiting saves were made, so that the next pass meets the remote version
            // again and merges it, rather than sending the local side over it.
            m_lastKnownHash = knownBefore;
            if (before) {
                auto restore = [store = m_context.store, record = *before] { (void)store->save(record); };
                auto restoring = off(std::move(restore));
                co_await restoring;
            }
            co_return std::unexpected(std::move(queued.error()));
        }
        if (*queued)
            through = (*queued)->sequence - 1;
    }
    auto remove = [store = m_context.store, documentId = m_documentId, through] {
        store->removeQueued(documentId, through);
        return store->queued(documentId).size();
    };
    auto removing = off(std::move(remove));
    const qsizetype waiting = co_await removing;
    if (NativeCloudScriptSync* sync = owner())
        sync->setWaitingSaves(int(waiting));

    if (outcome.overlaps > 0) {
        // Kept sealed, as every other copy of this script on this computer.
        if (m_context.versions)
            m_context.versions->record(remoteModel, ScreenplayVersion::Kind::OtherDevice, remoteModel.meta.title,
                                       QString(), QDateTime::currentDateTimeUtc(), std::nullopt, {}, true);
        if (m_context.analytics)
            m_context.analytics->capture(u"sync_conflict"_s,
                                         {{u"outcome"_s, NativeAnalyticsValue::member(u"kept_both"_s)}});
        std::optional<QString> copyTitle;
        if (m_context.onConflictedCopy) {
            auto keeping = m_context.onConflictedCopy(remoteModel);
            copyTitle = co_await keeping;
        }
        NativeCloudScriptSync* current = owner();
        if (current && current->host() && start) {
            start->setConflictNotice(NativeCloudScriptSync::ConflictNotice{QDateTime::currentDateTimeUtc(), copyTitle});
        } else {
            auto mark = [store = m_context.store, documentId = m_documentId]() -> Result<void> {
                std::optional<NativeCloudScriptRecord> record = store->record(documentId);
                if (!record)
                    return {};
                record->conflictNoticePending = true;
                if (auto saved = store->save(*record); !saved)
                    return std::unexpected(NativeAnyError(saved.error()));
                return {};
            };
            auto marking = off(std::move(mark));
            Result<void> marked = co_await marking;
            if (!marked)
                co_return marked;
        }
    } else if (m_context.analytics) {
        m_context.analytics->capture(u"sync_conflict"_s, {{u"outcome"_s, NativeAnalyticsValue::member(u"merged"_s)}});
    }

    if (!mergedDiffers) {
        auto keeping = keepCopy(remote, key);
        co_await keeping;
        publishLastSyncedAt();
    }
    co_return {};
}

QCoro::Task<NativeCloudSyncEngine::Result<bool>>
NativeCloudSyncEngine::ownSaveLanded(NativeCloudRow remote, QuirewellDocumentModel remoteModel, Key key)
{
    const auto keepAlive = weak_from_this().lock();
    auto read = [store = m_context.store, documentId = m_documentId] { return store->queued(documentId); };
    auto reading = off(std::move(read));
    const QList<NativeQueuedSave> waiting = co_await reading;
    std::optional<NativeQueuedSave> sent;
    for (const NativeQueuedSave& save : waiting) {
        // Only a save that may have reached the service can be there, and only where it was to land.
        if (!save.attempted || save.baseRevision.value_or(0) + 1 != remote.revision)
            continue;
        sent = save;
        break;
    }
    if (!sent)
        co_return false;
    auto openingSent = openSealed(sent->wrappedDek, sent->contentCt, remote.revision, key);
    Result<QuirewellDocumentModel> sentModel = co_await openingSent;
    if (!sentModel)
        co_return false; // not provably this computer's save: the merge decides
    auto hashingSent = contentHash(std::move(*sentModel));
    const QString sentHash = co_await hashingSent;
    auto hashingRemote = contentHash(std::move(remoteModel));
    const QString remoteHash = co_await hashingRemote;
    if (sentHash != remoteHash)
        co_return false;

    auto adopting = adopt(remote, key);
    if (Result<void> adopted = co_await adopting; !adopted)
        co_return std::unexpected(std::move(adopted.error()));
    // The saves made after it stay, to be sealed again onto the row they now follow.
    auto remove = [store = m_context.store, documentId = m_documentId, through = sent->sequence] {
        store->removeQueued(documentId, through);
        return store->queued(documentId).size();
    };
    auto removing = off(std::move(remove));
    const qsizetype left = co_await removing;
    if (NativeCloudScriptSync* sync = owner())
        sync->setWaitingSaves(int(left));
    if (left == 0) {
        // The local copy already holds any newer save; only an emptied outbox makes the row the newest.
        m_lastKnownHash = remoteHash;
        auto keeping = keepCopy(remote, key);
        co_await keeping;
    }
    publishLastSyncedAt();
    co_return true;
}
