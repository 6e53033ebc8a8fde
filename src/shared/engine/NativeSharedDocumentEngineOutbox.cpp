// The engine's view of its outbox: sealed batches held in memory until the store has them, the entries the
// store holds, and the writes that move them from one to the other. Everything is durable exactly when
// nothing is held and no change waits that is too large to seal.

#include "shared/engine/NativeSharedDocumentEngine.h"

#include "shared/engine/NativeSharedLocalStore.h"

#include <algorithm>

namespace {

bool outboxOrder(const NativeSharedOutboxEntry& a, const NativeSharedOutboxEntry& b)
{
    if (a.queuedAt != b.queuedAt)
        return a.queuedAt < b.queuedAt;
    return a.batchId < b.batchId;
}

} // namespace

QCoro::Task<std::expected<void, NativeSharedStoreError>> NativeSharedDocumentEngine::storeWrite(
    std::function<QCoro::Task<std::expected<void, NativeSharedStoreError>>(NativeSharedLocalStore&)> write)
{
    if (!options.store)
        co_return std::unexpected(NativeSharedStoreError::unavailable());
    // The store does its disk work on its own executor; the engine's thread is free meanwhile.
    const std::shared_ptr<NativeSharedLocalStore> store = options.store;
    co_return co_await write(*store);
}

QCoro::Task<void> NativeSharedDocumentEngine::keep(NativeSharedOutboxEntry entry, SealedFor sealedFor)
{
    if (frozen)
        co_return;
    const bool replacement = replacing.contains(entry.batchId);
    // A new batch the pass about to run posts is stored as attempted already: the mark the post needs
    // first is then no second write of it. The held entry stays unmarked, so that a batch id found taken
    // with other text is still replaced by a new one (the service cannot know a batch never posted).
    NativeSharedOutboxEntry kept = entry;
    if (!replacement && sealedFor == SealedFor::passNow)
        kept.attempted = true;
    // Named first: GCC 12 destroys a temporary argument of a coroutine call inside co_await twice.
    auto write = [kept, replacement](NativeSharedLocalStore& store) {
        return replacement ? store.update(kept) : store.enqueue(kept);
    };
    auto writing = storeWrite(write);
    const auto written = co_await writing;
    if (written) {
        if (replacement)
            replacing.remove(entry.batchId);
        held.remove(entry.batchId);
        if (!stored.contains(entry.batchId))
            stored.insert(entry.batchId, kept);
    } else if (written.error().kind == NativeSharedStoreError::Kind::batchConflict) {
        log(NativeSharedProblem{NativeSharedProblem::Kind::batchConflict});
        // Looked up again: the entry may have changed or gone while the store worked.
        const auto still = held.constFind(entry.batchId);
        if (still != held.cend()) {
            NativeSharedOutboxEntry current = still->entry;
            if (!current.attempted) {
                held.remove(current.batchId);
                current.batchId = options.newBatchId();
                held.insert(current.batchId, HeldEntry{current, true});
            } else {
                // The service may know this batch id already: it stays, and the store is not asked again.
                held[current.batchId].retry = false;
            }
        }
    }
    updateDurability();
}

QCoro::Task<void> NativeSharedDocumentEngine::retryHeld()
{
    QList<NativeSharedOutboxEntry> waiting;
    for (const HeldEntry& item : std::as_const(held))
        waiting.append(item.entry);
    std::stable_sort(waiting.begin(), waiting.end(), outboxOrder);
    for (const NativeSharedOutboxEntry& entry : waiting) {
        const auto still = held.constFind(entry.batchId);
        if (still != held.cend() && still->retry)
            co_await keep(still->entry);
    }
}

QCoro::Task<void> NativeSharedDocumentEngine::forget(QString batchId, bool sent)
{
    held.remove(batchId);
    replacing.remove(batchId);
    updateDurability();
    if (!stored.contains(batchId))
        co_return;
    const QString documentId = options.documentId;
    auto remove = [documentId, batchId, sent](NativeSharedLocalStore& store) {
        return sent ? store.removeSent(documentId, batchId) : store.remove(documentId, batchId);
    };
    auto removing = storeWrite(remove);
    const auto removed = co_await removing;
    // A failed removal leaves the entry stored; it is offered to the upload again.
    if (removed)
        stored.remove(batchId);
}

void NativeSharedDocumentEngine::replace(const NativeSharedOutboxEntry& entry)
{
    // A held entry is written whole by its next keep: enqueue when new, update when it replaces.
    const auto found = held.find(entry.batchId);
    if (found != held.end()) {
        found->entry = entry;
        return;
    }
    stored.insert(entry.batchId, entry);
    // The store writes it off the engine's thread; when it cannot, the entry is held for another write.
    inBackground([entry](NativeSharedDocumentEngine& engine) -> QCoro::Task<void> {
        auto update = [entry](NativeSharedLocalStore& store) { return store.update(entry); };
        auto updating = engine.storeWrite(update);
        const auto updated = co_await updating;
        if (updated || engine.held.contains(entry.batchId) || engine.stored.value(entry.batchId) != entry)
            co_return;
        engine.held.insert(entry.batchId, HeldEntry{entry, true});
        engine.replacing.insert(entry.batchId);
        engine.updateDurability();
    });
}

QCoro::Task<void> NativeSharedDocumentEngine::markAttempted(QString batchId)
{
    const auto found = held.find(batchId);
    if (found != held.end()) {
        // Reaches the disk with the entry's next write.
        found->entry.attempted = true;
        co_return;
    }
    const QString documentId = options.documentId;
    auto mark = [documentId, batchId](NativeSharedLocalStore& store) {
        return store.markAttempted(documentId, batchId);
    };
    auto marking = storeWrite(mark);
    const auto marked = co_await marking;
    if (marked) {
        const auto kept = stored.find(batchId);
        if (kept != stored.end())
            kept->attempted = true;
    }
}

void NativeSharedDocumentEngine::markUnopenable(const QString& batchId)
{
    unopenable.insert(batchId);
    const auto found = held.find(batchId);
    if (found != held.end()) {
        found->entry.unopenable = true;
        return;
    }
    const auto kept = stored.find(batchId);
    if (kept != stored.end())
        kept->unopenable = true;
    // The set keeps the entry out of uploads for the engine's life even when the store never learns it.
    const QString documentId = options.documentId;
    inBackground([documentId, batchId](NativeSharedDocumentEngine& engine) -> QCoro::Task<void> {
        auto mark = [documentId, batchId](NativeSharedLocalStore& store) {
            return store.markUnopenable(documentId, batchId);
        };
        auto marking = engine.storeWrite(mark);
        (void)co_await marking;
    });
}

QCoro::Task<QList<NativeSharedOutboxEntry>> NativeSharedDocumentEngine::queued()
{
    if (storedUnread)
        co_await loadStored();
    QList<NativeSharedOutboxEntry> entries;
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        if (!held.contains(it.key()))
            entries.append(it.value());
    }
    for (const HeldEntry& item : std::as_const(held))
        entries.append(item.entry);
    std::stable_sort(entries.begin(), entries.end(), outboxOrder);
    co_return entries;
}
