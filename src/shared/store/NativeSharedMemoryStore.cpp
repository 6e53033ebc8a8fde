/*
 * Keeps the whole store in containers in memory, so nothing outlives the object. Store operations
 * touch that state inside guarded(), which holds the store's one lock and never suspends there, so
 * each appears to other callers as a single step. Plain writes go on through written(), where two
 * switches choose between failing, dropping and applying the change. Writes with an answer of
 * their own, such as enqueue and claimInviteSeal, test the switches themselves. Reads look only at
 * the unavailable switch and never spend the one-shot failure.
 */
#include "shared/store/NativeSharedMemoryStore.h"

#include "shared/store/NativeSharedInviteSeal.h"
#include "shared/store/NativeSharedStoreCoding.h"

#include <QMutexLocker>
#include <QSet>

#include <algorithm>

namespace {

using Error = NativeSharedStoreError;
template<typename T> using Result = std::expected<T, Error>;

const std::unexpected<Error> memoryStoreUnavailable{Error::unavailable()};

// The stores the calling thread is inside of: calling one again from its own known-key edit would
// wait on its own lock for ever.
thread_local QSet<const void*> inside;

// UTF-8 bytes sort in code point order, while QString's own comparison goes by UTF-16 units.
// U+FF5E sorts before U+1F600 here (EF before F0), but after it in UTF-16 (FF5E against D83D).
bool memoryStoreByCodePoints(const QString& a, const QString& b)
{
    return a.toUtf8() < b.toUtf8();
}

} // namespace

template<typename F> auto NativeSharedMemoryStore::guarded(F body) -> std::invoke_result_t<F&>
{
    // This test has to come before the lock, or a nested call would block and never reach the
    // message. The set is per thread and per store, so other threads simply wait, and a different
    // store may be called from inside.
    if (inside.contains(this))
        qFatal("a shared store operation was called from inside another of the same store");
    QMutexLocker locker(&m_lock);
    inside.insert(this);
    // Clears the mark on every way out, exceptions included. A mark left behind would make this
    // thread's next call on the store stop the program.
    struct Leave {
        const void* store;
        ~Leave() { inside.remove(store); }
    } leave{this};
    return body();
}

// Arms the failure of the next write only; reads leave it armed. The switches take the lock
// directly, without the nesting test, so they must not be called from a known-key edit on the same
// store.
void NativeSharedMemoryStore::setFailing(bool on)
{
    QMutexLocker locker(&m_lock);
    m_failing = on;
}

void NativeSharedMemoryStore::setUnavailable(bool on)
{
    QMutexLocker locker(&m_lock);
    m_unavailable = on;
}

bool NativeSharedMemoryStore::isFailing() const
{
    QMutexLocker locker(&m_lock);
    return m_failing;
}

bool NativeSharedMemoryStore::isUnavailable() const
{
    QMutexLocker locker(&m_lock);
    return m_unavailable;
}

// Under the lock. The one-shot switch is spent by the write it fails; an unreachable store drops the
// write, or fails it where the caller must know.
std::expected<void, NativeSharedStoreError> NativeSharedMemoryStore::written(bool failsWhenUnavailable,
                                                                             const std::function<void()>& change)
{
    // Tested first, so with both switches on, one save reports an error and spends this switch,
    // and the next save falls through to the unavailable case.
    if (m_failing) {
        m_failing = false;
        return memoryStoreUnavailable;
    }
    // A dropped write still reports success, so a caller passing false cannot tell it from one
    // that was kept.
    if (m_unavailable)
        return failsWhenUnavailable ? Result<void>(memoryStoreUnavailable) : Result<void>();
    change();
    return {};
}

NativeSharedLocalStore::Task<std::optional<NativeSharedLocalRecord>> NativeSharedMemoryStore::load(QString documentId)
{
    co_return guarded([&]() -> Result<std::optional<NativeSharedLocalRecord>> {
        if (m_unavailable)
            return memoryStoreUnavailable;
        // No record is a success holding nullopt; only an unreachable store is an error.
        const auto found = m_records.constFind(documentId);
        return found == m_records.cend() ? std::nullopt : std::optional(*found);
    });
}

NativeSharedLocalStore::Task<void> NativeSharedMemoryStore::save(NativeSharedLocalRecord record)
{
    co_return guarded([&] {
        return written(false, [&] {
            m_records.insert(record.documentId, record);
            // Steps hold what was added since the last whole record, so they go in the same change
            // as the record they followed is replaced.
            m_steps.remove(record.documentId);
        });
    });
}

NativeSharedLocalStore::Task<void> NativeSharedMemoryStore::appendStep(NativeSharedRecordStep step)
{
    co_return guarded([&] { return written(false, [&] { m_steps[step.documentId].append(step); }); });
}

NativeSharedLocalStore::Task<QList<NativeSharedRecordStep>> NativeSharedMemoryStore::steps(QString documentId)
{
    co_return guarded([&]() -> Result<QList<NativeSharedRecordStep>> {
        if (m_unavailable)
            return memoryStoreUnavailable;
        return m_steps.value(documentId);
    });
}

NativeSharedLocalStore::Task<void> NativeSharedMemoryStore::setAside(QString documentId)
{
    co_return guarded([&] {
        return written(false, [&] {
            // The copy is made before the erase, because found points into m_records. With no
            // record to set aside, any steps stay as they are.
            if (auto found = m_records.constFind(documentId); found != m_records.cend()) {
                m_setAside.insert(documentId, *found);
                m_records.erase(found);
                m_steps.remove(documentId);
            }
        });
    });
}

NativeSharedLocalStore::Task<void> NativeSharedMemoryStore::enqueue(NativeSharedOutboxEntry entry)
{
    // Does not use written(), because an existing batch needs its own answer and an unreachable
    // store must be reported, not passed over as success.
    co_return guarded([&]() -> Result<void> {
        if (m_failing) {
            m_failing = false;
            return memoryStoreUnavailable;
        }
        if (m_unavailable)
            return memoryStoreUnavailable;
        const NativeQueuedBatch batch{entry.documentId, entry.batchId};
        if (const auto found = m_outbox.constFind(batch); found != m_outbox.cend()) {
            // Queuing a batch again is harmless: with ct "x" stored, another "x" succeeds and
            // leaves the first entry and its flags untouched, while "y" is a conflict and "x"
            // stays.
            if (found->ct == entry.ct)
                return {};
            return std::unexpected(Error::batchConflict(entry.batchId));
        }
        m_outbox.insert(batch, entry);
        return {};
    });
}

namespace {

// Oldest first, with ties broken by batch id: (5, "b"), (3, "z"), (5, "a") become "z", "a", "b".
QList<NativeSharedOutboxEntry> ordered(QList<NativeSharedOutboxEntry> entries)
{
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        if (a.queuedAt != b.queuedAt)
            return a.queuedAt < b.queuedAt;
        return memoryStoreByCodePoints(a.batchId, b.batchId);
    });
    return entries;
}

} // namespace

NativeSharedLocalStore::Task<QList<NativeSharedOutboxEntry>> NativeSharedMemoryStore::outbox(QString documentId)
{
    co_return guarded([&]() -> Result<QList<NativeSharedOutboxEntry>> {
        // Unlike steps() and keys(), an unreachable store gives an empty list here, so an empty
        // result does not prove that nothing is waiting.
        if (m_unavailable)
            return QList<NativeSharedOutboxEntry>();
        QList<NativeSharedOutboxEntry> entries;
        for (const auto& entry : std::as_const(m_outbox))
            if (entry.documentId == documentId)
                entries.append(entry);
        return ordered(entries);
    });
}

NativeSharedLocalStore::Task<QList<NativeSharedOutboxEntry>> NativeSharedMemoryStore::allOutbox()
{
    co_return guarded([&]() -> Result<QList<NativeSharedOutboxEntry>> {
        if (m_unavailable)
            return QList<NativeSharedOutboxEntry>();
        return ordered(m_outbox.values());
    });
}

NativeSharedLocalStore::Task<void> NativeSharedMemoryStore::update(NativeSharedOutboxEntry entry)
{
    co_return guarded([&] {
        return written(false, [&] {
            // Replaces only an entry that is still there, so a late update cannot bring back a
            // removed batch; a missing one counts as success.
            if (auto found = m_outbox.find({entry.documentId, entry.batchId}); found != m_outbox.end())
                *found = entry;
        });
    });
}

NativeSharedLocalStore::Task<void> NativeSharedMemoryStore::markAttempted(QString documentId, QString batchId)
{
    co_return guarded([&] {
        return written(false, [&] {
            if (auto found = m_outbox.find({documentId, batchId}); found != m_outbox.end())
                found->attempted = true;
        });
    });
}

NativeSharedLocalStore::Task<void> NativeSharedMemoryStore::markUnopenable(QString documentId, QString batchId)
{
    co_return guarded([&] {
        return written(false, [&] {
            if (auto found = m_outbox.find({documentId, batchId}); found != m_outbox.end())
                found->unopenable = true;
        });
    });
}

NativeSharedLocalStore::Task<void> NativeSharedMemoryStore::remove(QString documentId, QString batchId)
{
    co_return guarded([&] { return written(false, [&] { m_outbox.remove({documentId, batchId}); }); });
}

NativeSharedLocalStore::Task<void> NativeSharedMemoryStore::saveKey(NativeSharedSealedKey key)
{
    co_return guarded([&] {
        // The generation is part of the key as decimal text, which is good for lookup but not for
        // order.
        return written(false, [&] { m_keys.insert({key.documentId, QString::number(key.generation)}, key); });
    });
}

NativeSharedLocalStore::Task<NativeSharedKeptKeys> NativeSharedMemoryStore::keys(QString documentId)
{
    co_return guarded([&]() -> Result<NativeSharedKeptKeys> {
        if (m_unavailable)
            return memoryStoreUnavailable;
        NativeSharedKeptKeys kept;
        for (const auto& key : std::as_const(m_keys))
            if (key.documentId == documentId)
                kept.boxes.append(key);
        // Compares the numbers, since as text generation 10 would come before 9.
        std::sort(kept.boxes.begin(), kept.boxes.end(),
                  [](const auto& a, const auto& b) { return a.generation < b.generation; });
        // The damaged set stays empty here, so holdsAny follows from the boxes alone.
        kept.holdsAny = !kept.boxes.isEmpty();
        return kept;
    });
}

NativeSharedLocalStore::Task<void> NativeSharedMemoryStore::forgetKeysBefore(QString documentId, qint64 generation)
{
    co_return guarded([&] {
        return written(false, [&] {
            m_keys.removeIf([&](const auto& item) {
                // The given generation itself is kept: with 1, 2, 3 and 4 stored, passing 3 leaves
                // 3 and 4.
                return item.value().documentId == documentId && item.value().generation < generation;
            });
        });
    });
}

NativeSharedLocalStore::Task<void> NativeSharedMemoryStore::saveIdentity(NativeSharedIdentityRecord record)
{
    // There is one slot, so saving another user's identity replaces the one before.
    co_return guarded([&] { return written(false, [&] { m_identity = record; }); });
}

NativeSharedLocalStore::Task<std::optional<NativeSharedIdentityRecord>>
NativeSharedMemoryStore::loadIdentity(QString userId)
{
    co_return guarded([&]() -> Result<std::optional<NativeSharedIdentityRecord>> {
        // An unreachable store, an empty slot and another user's identity all look the same to the
        // caller: no identity and no error.
        if (m_unavailable || !m_identity || m_identity->userId != userId)
            return std::nullopt;
        return m_identity;
    });
}

NativeSharedLocalStore::Task<bool> NativeSharedMemoryStore::claimInviteSeal(QString documentId, QString email,
                                                                            QString userId)
{
    const QString seal = NativeSharedInviteSeal::hash(email);
    co_return guarded([&]() -> Result<bool> {
        if (m_failing) {
            m_failing = false;
            return memoryStoreUnavailable;
        }
        // A claim needs a definite answer, so an unreachable store is an error and never a yes or
        // no.
        if (m_unavailable)
            return memoryStoreUnavailable;
        auto& seals = m_inviteSeals[documentId];
        // The first claimant keeps the seal: after "u1" claims an address, "u1" gets true again
        // and "u2" gets false. Unusable addresses share one hash, so within a document they count
        // as a single address.
        if (const auto found = seals.constFind(seal); found != seals.cend())
            return *found == userId;
        seals.insert(seal, userId);
        return true;
    });
}

NativeSharedLocalStore::Task<void> NativeSharedMemoryStore::purge(QString documentId)
{
    co_return guarded([&] {
        // Clears what is filed under the document, the copy set aside included. The identity and
        // the known keys belong to the user and stay.
        return written(false, [&] {
            m_records.remove(documentId);
            m_steps.remove(documentId);
            m_setAside.remove(documentId);
            m_outbox.removeIf([&](const auto& item) { return item.key().documentId == documentId; });
            m_keys.removeIf([&](const auto& item) { return item.key().documentId == documentId; });
            m_inviteSeals.remove(documentId);
        });
    });
}

bool NativeSharedMemoryStore::mayHold(const QString&) const
{
    // True promises nothing, so the caller still has to ask the store itself; no lock is taken.
    return true;
}

NativeSharedLocalStore::Task<QStringList> NativeSharedMemoryStore::heldDocumentIds()
{
    co_return guarded([&]() -> Result<QStringList> {
        if (m_unavailable)
            return memoryStoreUnavailable;
        // The set lists a document once even when it has a record, queued batches and keys. Steps,
        // invite seals or a copy set aside do not put a document on the list by themselves.
        QSet<QString> ids(m_records.keyBegin(), m_records.keyEnd());
        for (auto it = m_outbox.cbegin(); it != m_outbox.cend(); ++it)
            ids.insert(it.key().documentId);
        for (auto it = m_keys.cbegin(); it != m_keys.cend(); ++it)
            ids.insert(it.key().documentId);
        QStringList sorted(ids.cbegin(), ids.cend());
        std::sort(sorted.begin(), sorted.end(), memoryStoreByCodePoints);
        return sorted;
    });
}

QCoro::Task<std::expected<QList<NativeKnownKey>, NativeSharedStoreError>>
NativeSharedMemoryStore::list(std::optional<QString> userId)
{
    co_return guarded([&]() -> Result<QList<NativeKnownKey>> {
        if (m_unavailable)
            return memoryStoreUnavailable;
        // Without a user the whole list is returned, in its stored order.
        if (!userId)
            return m_known;
        QList<NativeKnownKey> keys;
        for (const NativeKnownKey& key : std::as_const(m_known))
            if (key.userId == *userId)
                keys.append(key);
        return keys;
    });
}

QCoro::Task<std::expected<void, NativeAnyError>> NativeSharedMemoryStore::update(Edit edit)
{
    co_return guarded([&]() -> std::expected<void, NativeAnyError> {
        if (m_failing) {
            m_failing = false;
            return std::unexpected(NativeAnyError(Error::unavailable()));
        }
        if (m_unavailable)
            return std::unexpected(NativeAnyError(Error::unavailable()));
        // The edit works on a copy, so when it fails its own error is returned and m_known is
        // unchanged. It runs under the lock, so no other change can slip in between the copy and
        // the replacement.
        QList<NativeKnownKey> keys = m_known;
        if (auto edited = edit(keys); !edited)
            return edited;
        m_known = NativeSharedStoreCoding::tidied(keys);
        return {};
    });
}
