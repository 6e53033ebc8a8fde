/*
 * Retrieves the text of a script's queued saves and discards it once the caller has finished with
 * it. strandedCopy opens the newest save and, if it can, the record's base, and returns both with
 * that save's sequence. letGoOfStranded takes a sequence as its limit, so a save queued after the
 * copy was read is not thrown away with it.
 */
#include "cloud/sync/NativeCloudSyncEngine.h"

#include "cloud/stores/NativeCloudCopyStore.h"
#include "cloud/stores/NativeCloudScriptStore.h"
#include "cloud/sync/NativeCloudScriptSyncError.h"

#include <limits>

QCoro::Task<NativeCloudSyncEngine::Result<std::optional<NativeStrandedCopy>>> NativeCloudSyncEngine::strandedCopy()
{
    // Holds shared ownership in the coroutine frame, so the engine outlives each co_await below
    // even if its other owners let go.
    const auto keepAlive = weak_from_this().lock();
    auto read = [store = m_context.store, documentId = m_documentId] { return store->queued(documentId); };
    auto reading = off(std::move(read));
    const QList<NativeQueuedSave> saves = co_await reading;
    // An empty queue is a success holding no copy, distinct from the errors for a missing key or a
    // save that does not open.
    if (saves.isEmpty())
        co_return std::optional<NativeStrandedCopy>();
    const NativeQueuedSave newest = saves.last();

    const std::optional<Key> key = m_context.key ? m_context.key() : std::nullopt;
    if (!key)
        co_return std::unexpected(NativeAnyError(NativeCloudScriptSyncError::locked()));

    // The revision must be the one the save was sealed for: base 6 gives 7, and no base gives 1.
    auto openingSave = openSealed(newest.wrappedDek, newest.contentCt, newest.baseRevision.value_or(0) + 1, *key);
    Result<QuirewellDocumentModel> save = co_await openingSave;
    if (!save)
        co_return std::unexpected(std::move(save.error()));

    // The base is a help to the import, not a condition of it: any failure leaves it out.
    std::optional<QuirewellDocumentModel> base;
    auto readRecord = [store = m_context.store, documentId = m_documentId] { return store->record(documentId); };
    auto readingRecord = off(std::move(readRecord));
    const std::optional<NativeCloudScriptRecord> record = co_await readingRecord;
    if (record && record->contentCt && record->revision) {
        auto openingBase = baseModel(*record, *key);
        Result<QuirewellDocumentModel> opened = co_await openingBase;
        if (opened)
            base = std::move(*opened);
    }
    co_return std::optional<NativeStrandedCopy>(NativeStrandedCopy{std::move(*save), std::move(base), newest.sequence});
}

QCoro::Task<> NativeCloudSyncEngine::letGoOfStranded(qint64 through)
{
    const auto keepAlive = weak_from_this().lock();
    auto letGo = [store = m_context.store, copies = m_context.copies, documentId = m_documentId, through] {
        // With saves 4, 5 and 6 queued and through at 5, save 6 remains and the record stays with
        // it, because uploadWaitingSaves drops saves that have no record.
        store->removeQueued(documentId, through);
        if (!store->queued(documentId).isEmpty())
            return;
        store->removeQueued(documentId, std::numeric_limits<qint64>::max());
        store->removeRecord(documentId);
        if (copies)
            copies->remove(documentId);
    };
    auto lettingGo = off(std::move(letGo));
    co_await lettingGo;
}
