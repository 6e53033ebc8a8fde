/*
 * Turns a model into a sealed save in the outbox; nothing is sent from here. The engine takes the
 * account key and copies of its state on the main thread, and a single job on the serial executor
 * does all the hashing, sealing and store work with them. The job's findings come back in one
 * struct, from which the engine updates its held key, its last known hash and the owner's waiting
 * count once the wait is over.
 */
#include "cloud/sync/NativeCloudSyncEngine.h"

#include "cloud/stores/NativeCloudCopy.h"
#include "cloud/stores/NativeCloudCopyStore.h"
#include "cloud/stores/NativeCloudScriptStore.h"
#include "cloud/sync/NativeCloudScriptSync.h"
#include "cloud/sync/NativeCloudScriptSyncError.h"
#include "cloud/sync/NativeCloudSealing.h"
#include "crypto/E2EEBytes.h"
#include "recovery/ScreenplayVersionStore.h"

#include <QDateTime>

#include <limits>

namespace {

// What the one job of an enqueue brings back to the engine.
struct Queued {
    std::optional<NativeQueuedSave> save; // none: already in the cloud
    QString hash;
    std::optional<E2EEKey> unwrapped; // a key the job had to unwrap, for the engine to hold
    // The text `unwrapped` came from, set only together with it, so that the engine holds a
    // matching pair.
    QString wrapped;
    qsizetype waiting = 0;
};

} // namespace

// A failure before the store takes the save leaves the outbox, m_lastKnownHash and m_heldKey as
// they were; a key unwrapped by a failed job is dropped and unwrapped anew next time.
QCoro::Task<NativeCloudSyncEngine::Result<std::optional<NativeQueuedSave>>>
NativeCloudSyncEngine::enqueue(QuirewellDocumentModel model)
{
    const auto keepAlive = weak_from_this().lock();
    const std::optional<Key> key = m_context.key ? m_context.key() : std::nullopt;
    if (!key)
        co_return std::unexpected(whyNoKey());

    // Record, hash, seal, outbox and copy in one job: nothing else of this engine runs between reading the
    // record and queueing against it.
    std::optional<HeldKey> held = m_heldKey;
    auto work = [store = m_context.store, copies = m_context.copies, documentId = m_documentId, key = *key,
                 model = std::move(model), lastKnownHash = m_lastKnownHash,
                 held = std::move(held)]() mutable -> Result<Queued> {
        const std::optional<NativeCloudScriptRecord> record = store->record(documentId);
        if (!record)
            return std::unexpected(NativeAnyError(NativeCloudScriptSyncError::notInCloud()));
        Queued queued;
        queued.hash = ScreenplayVersionStore::contentHash(model);
        // An equal hash alone does not prove the cloud has the text: it is also equal while that
        // text still waits in the outbox, or when the service never accepted the script.
        if (lastKnownHash == queued.hash && record->revision && store->queued(documentId).isEmpty())
            return queued;
        if (record->revision == std::numeric_limits<qint64>::max())
            return std::unexpected(NativeCloudSealing::invalidResponse()); // no revision can follow it
        // A record at revision 7 gives 8, one without a revision gives 1. While the record stays
        // at 7, a further save is sealed for 8 too.
        const qint64 revision = record->revision.value_or(0) + 1;

        const std::optional<QByteArray> wrappedBytes = E2EEBytes::data(record->wrappedDek);
        if (!wrappedBytes)
            return std::unexpected(NativeCloudSealing::invalidResponse());
        auto object = NativeCloudSealing::scriptObject(std::move(model), documentId);
        if (!object)
            return std::unexpected(std::move(object.error()));
        std::optional<E2EEKey> dek;
        // The held key counts only for the very wrapped text it came from; after a change of
        // document key the new text is unwrapped instead.
        if (held && held->wrapped == record->wrappedDek) {
            dek = held->key;
        } else {
            auto unwrapped = NativeCloudSealing::unwrap(record->wrappedDek, key, documentId);
            if (!unwrapped)
                return std::unexpected(std::move(unwrapped.error()));
            dek = *unwrapped;
            queued.unwrapped = *unwrapped;
            queued.wrapped = record->wrappedDek;
        }
        auto sealed = NativeCloudSealing::seal(*object, *dek, *wrappedBytes, revision, key, documentId);
        if (!sealed)
            return std::unexpected(std::move(sealed.error()));

        // Only a script the service has not accepted yet sends its folder along.
        const std::optional<QString> folderId = record->revision ? std::nullopt : record->folderId;
        auto save = store->enqueue(documentId, record->revision, *sealed, folderId, QDateTime::currentDateTimeUtc());
        if (!save)
            return std::unexpected(NativeAnyError(save.error()));
        queued.save = std::move(*save);

        // The local copy follows the queued save; one that cannot be written costs only offline opening.
        if (copies) {
            NativeCloudCopy copy;
            copy.version = 1;
            copy.documentId = documentId;
            copy.userId = key.userId;
            copy.savedAt = QDateTime::currentDateTimeUtc();
            // The number the content was sealed for, not the record's, because opening needs the
            // same one.
            copy.revision = revision;
            copy.wrappedDek = sealed->wrappedDek;
            copy.contentCt = sealed->contentCt;
            copy.metaCt = sealed->metaCt;
            (void)copies->write(copy);
        }
        queued.waiting = store->queued(documentId).size();
        return queued;
    };
    auto job = off(std::move(work));
    Result<Queued> queued = co_await job;
    if (!queued)
        co_return std::unexpected(std::move(queued.error()));
    if (queued->unwrapped)
        m_heldKey = HeldKey{queued->wrapped, *queued->unwrapped};
    if (!queued->save)
        co_return std::optional<NativeQueuedSave>();
    // Moves on only once the save is in the outbox; set after a failure, it could make the next
    // try with the same text look already saved.
    m_lastKnownHash = queued->hash;
    if (NativeCloudScriptSync* sync = owner())
        sync->setWaitingSaves(int(queued->waiting));
    co_return std::move(queued->save);
}
