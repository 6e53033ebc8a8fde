// Remote checks: ask the service for the script's revision and, when it moved on, apply the newer row at
// once (nothing local differs from the last synced state) or merge it.
#include "cloud/sync/NativeCloudSyncEngine.h"

#include "cloud/service/NativeCloudSyncAPI.h"
#include "cloud/stores/NativeCloudScriptStore.h"
#include "cloud/sync/NativeCloudScriptSync.h"

QCoro::Task<> NativeCloudSyncEngine::checkForChanges(std::optional<qint64> atLeast)
{
    const auto keepAlive = weak_from_this().lock();
    auto readRecord = [store = m_context.store, documentId = m_documentId] { return store->record(documentId); };
    // Busy: a known revision waits for the end of the pass or check, a check without one is dropped.
    auto busy = [this](const std::optional<qint64>& revision) {
        if (revision)
            m_deferredCheck = std::max(*revision, m_deferredCheck.value_or(0));
    };

    for (std::optional<qint64> revision = atLeast;;) {
        if (m_movedToShared)
            co_return;
        if (revision) {
            auto reading = off(readRecord);
            const std::optional<NativeCloudScriptRecord> known = co_await reading;
            if (known && known->revision && *known->revision >= *revision)
                co_return; // nothing newer exists
        }
        if (m_isUploading) {
            busy(revision);
            co_return;
        }

        auto reading = off(readRecord);
        const std::optional<NativeCloudScriptRecord> record = co_await reading;
        if (!record || !record->revision)
            co_return; // never accepted by the service: nothing to compare
        const std::optional<Key> key = m_context.key ? m_context.key() : std::nullopt;
        const std::optional<QString> token = m_context.token ? m_context.token() : std::nullopt;
        if (!key || !token)
            co_return;
        // A pass may have started while the record was read.
        if (m_isUploading) {
            busy(revision);
            co_return;
        }

        m_isUploading = true;
        co_await performCheck(*record->revision, *record, *key, *token);
        m_isUploading = false;

        revision = std::exchange(m_deferredCheck, std::nullopt);
        if (!revision)
            co_return;
    }
}

QCoro::Task<> NativeCloudSyncEngine::performCheck(qint64 known, NativeCloudScriptRecord record, Key key, QString token)
{
    const auto keepAlive = weak_from_this().lock();
    auto countQueued = [store = m_context.store, documentId = m_documentId] {
        return store->queued(documentId).size();
    };

    auto askRevision = m_context.api->cloudRevision(m_documentId, token);
    const auto revision = co_await askRevision;
    if (!revision) {
        co_await handle(revision.error());
        co_return;
    }

    if (!*revision) {
        // No revision at the service: only a missing row as well means the script is gone.
        auto askRow = m_context.api->cloudRow(m_documentId, token);
        const auto row = co_await askRow;
        if (!row)
            co_await handle(row.error());
        else if (!*row)
            co_await cloudCopyGone(key);
        co_return;
    }

    // The service no longer holds a row above the record's: a newer client's row that stopped the saves is gone.
    if (**revision <= known)
        m_needsUpdate = false;
    if (**revision > known) {
        auto askRow = m_context.api->cloudRow(m_documentId, token);
        const auto fetched = co_await askRow;
        if (!fetched) {
            co_await handle(fetched.error());
            co_return;
        }
        if (*fetched && (*fetched)->revision > known) {
            const NativeCloudRow row = **fetched;
            auto opening = open(row, key);
            const Result<QuirewellDocumentModel> remote = co_await opening;
            if (!remote) {
                auto replacing = saveOverDamagedRow(row, key);
                const Result<bool> replaced = co_await replacing;
                if (!replaced || !*replaced) {
                    co_await handle(replaced ? remote.error() : replaced.error());
                    co_return;
                }
                co_await uploadWaitingSaves();
                co_return;
            }
            m_needsUpdate = false;
            auto openingBase = baseModel(record, key);
            const Result<QuirewellDocumentModel> base = co_await openingBase;
            if (!base) {
                co_await handle(base.error());
                co_return;
            }
            const std::optional<HostSnapshot> snapshot = hostSnapshot();

            // Applied at once only when nothing local differs from the last synced state.
            auto counting = off(countQueued);
            bool direct = co_await counting == 0;
            if (direct && snapshot) {
                const QString shown = co_await contentHash(snapshot->model);
                direct = shown == co_await contentHash(*base);
            }
            // The writer may have typed since the snapshot: then the window refuses and the row is merged.
            if (direct && owner())
                direct = owner()->applyIfUnchanged(*remote, snapshot ? snapshot->changes : 0);

            if (direct) {
                auto adopting = adopt(row, key);
                if (const Result<void> adopted = co_await adopting; !adopted) {
                    co_await handle(adopted.error());
                    co_return;
                }
                m_lastKnownHash = co_await contentHash(*remote);
                co_await keepCopy(row, key);
                publishLastSyncedAt();
            } else {
                auto merging = integrate(row, *remote, *base, key);
                if (const Result<void> merged = co_await merging; !merged) {
                    co_await handle(merged.error());
                    co_return;
                }
            }
        }
    }

    // The tail: the script is in step, or what waits is sent (the check already holds the busy flag).
    auto counting = off(countQueued);
    if (co_await counting == 0)
        publishStatus(NativeCloudScriptSyncStatus{NativeCloudScriptSyncStatus::Kind::Saved, {}});
    else
        co_await uploadWaitingSaves();
}
