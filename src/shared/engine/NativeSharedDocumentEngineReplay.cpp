// This writer's sealed batches from an earlier run, brought back into the document at opening.

#include "shared/engine/NativeSharedDocumentEngine.h"

#include "crypto/E2EEBytes.h"
#include "shared/authorship/NativeAttribution.h"
#include "shared/engine/NativeSharedKeyring.h"
#include "shared/engine/NativeSharedLocalStore.h"
#include "shared/model/SharedAutomergeChunks.h"

// Reads this document's outbox and adds to stored the entries it lacks. A failed read gives an
// empty list just as an empty outbox does, so storedUnread is what tells the two apart.
QCoro::Task<QList<NativeSharedOutboxEntry>> NativeSharedDocumentEngine::loadStored()
{
    auto listing = options.store->outbox(options.documentId);
    auto read = co_await listing;
    if (!read) {
        storedUnread = true;
        co_return QList<NativeSharedOutboxEntry>();
    }
    storedUnread = false;
    for (const NativeSharedOutboxEntry& entry : std::as_const(*read)) {
        // The entry already in memory is kept over the copy just read, though the returned list
        // still holds that copy.
        if (stored.contains(entry.batchId))
            continue;
        stored.insert(entry.batchId, entry);
        lastQueuedAt = std::max(lastQueuedAt, entry.queuedAt);
        if (entry.unopenable)
            unopenable.insert(entry.batchId);
    }
    co_return std::move(*read);
}

QCoro::Task<NativeSharedDocumentEngine::Fallible<void>> NativeSharedDocumentEngine::applyOutbox()
{
    const QList<NativeSharedOutboxEntry> entries = co_await loadStored();
    for (const NativeSharedOutboxEntry& entry : entries) {
        // An entry passed over stays in the outbox; sending it, or marking it unopenable, is the upload's.
        auto key = co_await options.keyring->forGeneration(entry.generation);
        if (!key || !*key)
            continue;
        const auto bytes = E2EEBytes::data(entry.ct);
        if (!bytes)
            continue;
        const auto plain = openRow(*bytes, **key, options.userId, entry.generation);
        if (!plain)
            continue;
        // A batch that localWork lists already is integrated again but not listed twice.
        const bool known = std::any_of(localWork.cbegin(), localWork.cend(),
                                       [&](const LocalWork& work) { return work.batchId == entry.batchId; });
        if (!integrate(*plain))
            continue;
        noteHeld(NativeAttribution::rowChanges(*plain).value_or(QList<NativeRowChange>()), options.userId);
        if (!known) {
            // Stays unset when the plaintext does not parse into chunks or holds none; the batch
            // joins localWork all the same, without a hash to mark where its changes end.
            std::optional<AutomergeChangeHash> last;
            if (const auto chunks = SharedAutomerge::chunks(*plain); chunks && !chunks->isEmpty())
                last = chunks->last().hash;
            localWork.append(LocalWork{last, entry.batchId, entry.queuedAt, std::nullopt});
        }
    }
    co_return Fallible<void>();
}
