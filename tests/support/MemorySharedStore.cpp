/*
 * Keeps records and outbox entries in two maps under one mutex, with a counter for each group of
 * calls. Reads pass through readFails, which counts the call and looks at its switch, before they
 * copy anything out. Most changes go through written, which does the same for writes and then runs
 * the change under the lock; enqueued and purge do these steps themselves, as they have a result
 * or a switch of their own. The mutex is not recursive, so a method that holds it must not call
 * another that takes it.
 */
#include "support/MemorySharedStore.h"

#include "support/SharedOutboxOrder.h"

namespace {

using Error = NativeSharedStoreError;

// The failure a set switch gives, for a result of any type T.
template <typename T>
std::expected<T, Error> unavailable()
{
    return std::unexpected(Error::unavailable());
}

} // namespace

std::optional<NativeSharedLocalRecord> MemorySharedStore::record(const QString& documentId) const
{
    QMutexLocker lock(&m_mutex);
    if (!m_records.contains(documentId))
        return std::nullopt;
    return m_records.value(documentId);
}

QList<NativeSharedOutboxEntry> MemorySharedStore::entries(const QString& documentId) const
{
    QMutexLocker lock(&m_mutex);
    // A copy is sorted, so the stored list keeps the order in which entries were added.
    auto found = m_outbox.value(documentId);
    sortOutbox(found);
    return found;
}

int MemorySharedStore::reads() const
{
    QMutexLocker lock(&m_mutex);
    return m_reads;
}

int MemorySharedStore::writes() const
{
    QMutexLocker lock(&m_mutex);
    return m_writes;
}

int MemorySharedStore::purges() const
{
    QMutexLocker lock(&m_mutex);
    return m_purges;
}

void MemorySharedStore::put(const NativeSharedLocalRecord& record)
{
    QMutexLocker lock(&m_mutex);
    m_records.insert(record.documentId, record);
}

void MemorySharedStore::put(const NativeSharedOutboxEntry& entry)
{
    QMutexLocker lock(&m_mutex);
    // Appended without the batchId check of enqueued, so a batchId put twice is stored twice;
    // changed then edits only the first of them, and remove drops both.
    m_outbox[entry.documentId].append(entry);
}

// Lets the lock go on return, so that the caller can take it again for the read itself.
bool MemorySharedStore::readFails()
{
    QMutexLocker lock(&m_mutex);
    ++m_reads;
    return failReads;
}

// The change runs with the mutex held: it must work on the maps directly, since a call to record,
// entries or another locking method would deadlock. With failWrites set it does not run at all,
// and the maps stay as they were.
std::expected<void, NativeSharedStoreError> MemorySharedStore::written(const std::function<void()>& change)
{
    QMutexLocker lock(&m_mutex);
    ++m_writes;
    if (failWrites)
        return unavailable<void>();
    change();
    return {};
}

NativeSharedLocalStore::Task<std::optional<NativeSharedLocalRecord>> MemorySharedStore::load(QString documentId)
{
    if (readFails())
        co_return unavailable<std::optional<NativeSharedLocalRecord>>();
    co_return record(documentId);
}

NativeSharedLocalStore::Task<void> MemorySharedStore::save(NativeSharedLocalRecord record)
{
    co_return written([&] { m_records.insert(record.documentId, record); });
}

// Enqueuing the same batch again is harmless: with the same ct it succeeds and adds nothing, with
// another ct it fails with batchConflict and keeps the stored entry. For example, batch A with ct
// 1, then A with ct 1, then A with ct 2 gives success, success, conflict, and one entry.
std::expected<void, NativeSharedStoreError> MemorySharedStore::enqueued(const NativeSharedOutboxEntry& entry)
{
    QMutexLocker lock(&m_mutex);
    ++m_writes;
    if (failWrites)
        return unavailable<void>();
    auto& entries = m_outbox[entry.documentId];
    for (const auto& stored : entries) {
        if (stored.batchId != entry.batchId)
            continue;
        if (stored.ct == entry.ct)
            return {};
        return std::unexpected(Error::batchConflict(entry.batchId));
    }
    entries.append(entry);
    return {};
}

NativeSharedLocalStore::Task<void> MemorySharedStore::enqueue(NativeSharedOutboxEntry entry)
{
    co_return enqueued(entry);
}

NativeSharedLocalStore::Task<QList<NativeSharedOutboxEntry>> MemorySharedStore::outbox(QString documentId)
{
    if (readFails())
        co_return unavailable<QList<NativeSharedOutboxEntry>>();
    co_return entries(documentId);
}

NativeSharedLocalStore::Task<QList<NativeSharedOutboxEntry>> MemorySharedStore::allOutbox()
{
    if (readFails())
        co_return unavailable<QList<NativeSharedOutboxEntry>>();
    QList<NativeSharedOutboxEntry> all;
    {
        QMutexLocker lock(&m_mutex);
        for (const auto& entries : m_outbox)
            all += entries;
    }
    // The map yields entries grouped by document, so the joined list needs a sort of its own. It
    // is a local copy and needs no lock.
    sortOutbox(all);
    co_return all;
}

// Edits the first entry with this batchId. An unknown document or batch is no error: nothing
// changes, nothing is added, and the call still counts as a write and succeeds.
std::expected<void, NativeSharedStoreError>
MemorySharedStore::changed(const QString& documentId, const QString& batchId,
                           const std::function<void(NativeSharedOutboxEntry&)>& edit)
{
    return written([&] {
        auto found = m_outbox.find(documentId);
        if (found == m_outbox.end())
            return;
        for (auto& stored : *found)
            if (stored.batchId == batchId) {
                edit(stored);
                return;
            }
    });
}

NativeSharedLocalStore::Task<void> MemorySharedStore::update(NativeSharedOutboxEntry entry)
{
    // Replaces the whole entry, so the attempted and unopenable marks become those of the entry
    // passed in.
    co_return changed(entry.documentId, entry.batchId, [&](NativeSharedOutboxEntry& stored) { stored = entry; });
}

NativeSharedLocalStore::Task<void> MemorySharedStore::markAttempted(QString documentId, QString batchId)
{
    co_return changed(documentId, batchId, [](NativeSharedOutboxEntry& stored) { stored.attempted = true; });
}

NativeSharedLocalStore::Task<void> MemorySharedStore::markUnopenable(QString documentId, QString batchId)
{
    co_return changed(documentId, batchId, [](NativeSharedOutboxEntry& stored) { stored.unopenable = true; });
}

NativeSharedLocalStore::Task<void> MemorySharedStore::remove(QString documentId, QString batchId)
{
    co_return written([&] {
        auto found = m_outbox.find(documentId);
        // May leave an empty list under the document's key, which is why mayHold and
        // heldDocumentIds test for emptiness and not just for the key.
        if (found != m_outbox.end())
            found->removeIf([&](const NativeSharedOutboxEntry& stored) { return stored.batchId == batchId; });
    });
}

NativeSharedLocalStore::Task<void> MemorySharedStore::forgetKeysBefore(QString, qint64)
{
    // Changes nothing, but is counted and can be made to fail like any other write.
    co_return written([] {});
}

NativeSharedLocalStore::Task<void> MemorySharedStore::purge(QString documentId)
{
    QMutexLocker lock(&m_mutex);
    ++m_purges;
    // A failed purge is counted and leaves both the record and the outbox in place.
    if (failPurge)
        co_return unavailable<void>();
    m_records.remove(documentId);
    m_outbox.remove(documentId);
    co_return std::expected<void, NativeSharedStoreError>();
}

bool MemorySharedStore::mayHold(const QString& documentId) const
{
    QMutexLocker lock(&m_mutex);
    // Neither counted as a read nor touched by failReads.
    return m_records.contains(documentId) || !m_outbox.value(documentId).isEmpty();
}

NativeSharedLocalStore::Task<QStringList> MemorySharedStore::heldDocumentIds()
{
    if (readFails())
        co_return unavailable<QStringList>();
    QMutexLocker lock(&m_mutex);
    QStringList ids = m_records.keys();
    // A document with both a record and entries is listed once, and one whose outbox has been
    // emptied is listed only if it has a record.
    for (auto it = m_outbox.cbegin(); it != m_outbox.cend(); ++it)
        if (!it->isEmpty() && !ids.contains(it.key()))
            ids.append(it.key());
    ids.sort();
    co_return ids;
}
