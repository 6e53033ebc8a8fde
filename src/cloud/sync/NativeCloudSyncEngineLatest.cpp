// Which version a window opening a cloud script shows: the service's row when it can be asked, nothing
// waits here and this build reads it, else the newest waiting save, a local copy newer than the record,
// or the record.
#include "cloud/sync/NativeCloudSyncEngine.h"

#include "cloud/service/NativeCloudSyncAPI.h"
#include "cloud/stores/NativeCloudCopy.h"
#include "cloud/stores/NativeCloudCopyOpening.h"
#include "cloud/stores/NativeCloudCopyStore.h"
#include "cloud/stores/NativeCloudScriptStore.h"
#include "cloud/sync/NativeCloudRowFault.h"
#include "cloud/sync/NativeCloudScriptSync.h"
#include "errors/NativeCloudError.h"

namespace {

qint64 revisionOf(const std::optional<NativeCloudScriptRecord>& record)
{
    return record && record->revision ? *record->revision : 0;
}

// A lost connection falls back on this computer's copies; a cancelled request does not.
bool isOffline(const NativeAnyError& error)
{
    return error.as<NativeURLError>() && !error.isCancellation();
}

} // namespace

QCoro::Task<NativeCloudSyncEngine::Result<QuirewellDocumentModel>> NativeCloudSyncEngine::latestModel()
{
    const auto keepAlive = weak_from_this().lock();
    using Latest = Result<QuirewellDocumentModel>;
    auto readRecord = [store = m_context.store, documentId = m_documentId] { return store->record(documentId); };
    auto anyWaiting = [store = m_context.store, documentId = m_documentId] {
        return !store->queued(documentId).isEmpty();
    };

    const std::optional<Key> key = m_context.key ? m_context.key() : std::nullopt;
    if (!key)
        co_return std::unexpected(NativeAnyError(NativeCloudScriptSyncError::locked()));
    const std::optional<QString> token = m_context.token ? m_context.token() : std::nullopt;

    // The service, only while nothing of the script waits here. Each failure of this block lands in
    // `failure`; leaving it without one falls back on the local places. A newer client's row leaves them
    // to answer too (the writer's own words stay within reach), and only without any does the opening
    // fail with the update wording.
    bool newerRow = false;
    auto checking = off(anyWaiting);
    if (token && !co_await checking) {
        std::optional<NativeAnyError> failure;
        do {
            auto fetching = m_context.api->cloudRow(m_documentId, *token);
            const auto fetched = co_await fetching;
            if (!fetched) {
                failure = fetched.error();
                break;
            }
            auto reading = off(readRecord);
            const std::optional<NativeCloudScriptRecord> record = co_await reading;
            if (!*fetched) {
                if (!record)
                    co_return std::unexpected(NativeAnyError(NativeCloudScriptSyncError::notInCloud()));
                break;
            }
            const NativeCloudRow row = **fetched;
            if (row.revision < revisionOf(record))
                break; // the service holds an older version than this computer has seen

            if (!record) {
                NativeCloudScriptRecord empty;
                empty.documentId = m_documentId;
                auto saving = off([store = m_context.store, empty] { return store->save(empty); });
                if (const auto saved = co_await saving; !saved) {
                    failure = NativeAnyError(saved.error());
                    break;
                }
            }
            // Opened before it is adopted: a row this computer cannot read must not take the place of the
            // record's text. A damaged one leaves the local places to answer (a check saves over it); a
            // newer client's asks for an update.
            auto opening = open(row, *key);
            Latest model = co_await opening;
            if (!model) {
                auto inspect = [row, key = *key, documentId = m_documentId] {
                    return NativeCloudRowFaults::of(row, key, documentId);
                };
                auto inspecting = off(std::move(inspect));
                const NativeCloudRowFault fault = co_await inspecting;
                if (fault == NativeCloudRowFault::damagedContent || fault == NativeCloudRowFault::damagedKey)
                    break;
                if (fault == NativeCloudRowFault::newer) {
                    m_needsUpdate = true;
                    publishStatus(NativeCloudScriptSyncStatus{NativeCloudScriptSyncStatus::Kind::NeedsUpdate, {}});
                    newerRow = true;
                } else {
                    failure = model.error();
                }
                break;
            }
            auto adopting = adopt(row, *key);
            if (const Result<void> adopted = co_await adopting; !adopted) {
                failure = adopted.error();
                break;
            }
            m_needsUpdate = false;
            m_lastKnownHash = co_await contentHash(*model);
            co_await keepCopy(row, *key);
            publishLastSyncedAt();
            publishStatus(NativeCloudScriptSyncStatus{NativeCloudScriptSyncStatus::Kind::Saved, {}});
            co_return model;
        } while (false);

        if (failure) {
            if (!isOffline(*failure))
                co_return std::unexpected(*failure);
            publishStatus(NativeCloudScriptSyncStatus{NativeCloudScriptSyncStatus::Kind::Offline, {}});
        }
    }

    // The newest waiting save, read anew: the outbox may have changed while the service was asked.
    auto rechecking = off(anyWaiting);
    if (co_await rechecking) {
        auto opening = newestWaitingModel(*key);
        Result<std::optional<QuirewellDocumentModel>> waiting = co_await opening;
        if (!waiting)
            co_return std::unexpected(waiting.error());
        if (*waiting)
            co_return std::move(**waiting);
        // Sent meanwhile: the copy or the record answers.
    }

    auto readCopy = [store = m_context.store, copies = m_context.copies, documentId = m_documentId] {
        return std::pair(store->record(documentId), copies ? copies->copy(documentId) : std::nullopt);
    };
    auto readingCopy = off(readCopy);
    const auto [record, copy] = co_await readingCopy;
    if (copy && (copy->revision > revisionOf(record) || !record || !record->contentCt)) {
        auto open = [copy = *copy, account = key->account]() -> Latest {
            auto opened = NativeCloudCopyOpening::open(copy, *account);
            if (!opened)
                return std::unexpected(NativeAnyError(opened.error()));
            return std::move(*opened);
        };
        auto opening = off(std::move(open));
        co_return co_await opening;
    }

    auto reading = off(readRecord);
    const std::optional<NativeCloudScriptRecord> current = co_await reading;
    if (current && current->contentCt) {
        auto opening = baseModel(*current, *key);
        Latest model = co_await opening;
        if (model)
            m_lastKnownHash = co_await contentHash(*model);
        co_return model;
    }
    if (newerRow)
        co_return std::unexpected(NativeAnyError(NativeCloudError::updateRequired()));
    co_return std::unexpected(NativeAnyError(NativeCloudScriptSyncError::notInCloud()));
}
