/*
 * Wraps a memory store and sends the interface's calls through two helpers, one for reads and one
 * for writes. Each helper counts the call, looks at its switch, and either answers with a failure
 * or passes the call on to the inner store. Purge does the same by itself, while the identity,
 * invite and mayHold calls go straight through. Tests use the record, heldSteps, entries and put
 * methods to look at or prepare the inner store without moving a counter or meeting a switch.
 */
#pragma once

#include "shared/store/NativeSharedMemoryStore.h"
#include "support/TaskWait.h"

#include <QCoro/QCoroTask>

#include <atomic>
#include <memory>

// The memory store behind switches that make one group of calls fail with `unavailable` until cleared,
// as a broken disk does, and counters of the calls that reached it, for engine tests. Reads: load,
// steps, outbox, allOutbox, keys, heldDocumentIds; writes: save, appendStep, setAside, enqueue, update, the
// marks, remove, saveKey, forgetKeysBefore; purges: purge.
class FaultySharedStore final : public NativeSharedLocalStore {
public:
    // The switches and counters are atomic, so a test can flip or read them while another thread
    // is using the store.
    std::atomic<bool> failReads = false;
    std::atomic<bool> failWrites = false;
    std::atomic<bool> failPurge = false;

    int reads() const { return m_reads; }
    int writes() const { return m_writes; }
    int purges() const { return m_purges; }
    int setAsides() const { return m_setAsides; }
    NativeSharedMemoryStore& inner() { return *m_inner; }

    // What the store holds now, read around the switches and counters.
    std::optional<NativeSharedLocalRecord> record(const QString& documentId)
    {
        // A failed load and a missing record both come back as nothing here.
        return waitForTask(m_inner->load(documentId)).value_or(std::nullopt);
    }
    QList<NativeSharedRecordStep> heldSteps(const QString& documentId)
    {
        return waitForTask(m_inner->steps(documentId)).value_or(QList<NativeSharedRecordStep>());
    }
    QList<NativeSharedOutboxEntry> entries(const QString& documentId)
    {
        return waitForTask(m_inner->outbox(documentId)).value_or(QList<NativeSharedOutboxEntry>());
    }
    // Puts a record or an entry in place as an earlier run would have left it.
    void put(const NativeSharedLocalRecord& record) { waitForTask(m_inner->save(record)); }
    // Waits until the inner store has answered, so the entry is in place when the test goes on.
    // The answer itself is dropped: a conflicting entry would go unnoticed here.
    void put(const NativeSharedOutboxEntry& entry) { waitForTask(m_inner->enqueue(entry)); }

    Task<std::optional<NativeSharedLocalRecord>> load(QString documentId) override
    {
        return read(&NativeSharedLocalStore::load, documentId);
    }
    Task<void> save(NativeSharedLocalRecord record) override { return write(&NativeSharedLocalStore::save, record); }
    Task<void> appendStep(NativeSharedRecordStep step) override
    {
        return write(&NativeSharedLocalStore::appendStep, step);
    }
    Task<QList<NativeSharedRecordStep>> steps(QString documentId) override
    {
        return read(&NativeSharedLocalStore::steps, documentId);
    }
    Task<void> setAside(QString documentId) override
    {
        // A set-aside is counted twice, here and among the writes, and both counts rise even when
        // failWrites turns the call down.
        ++m_setAsides;
        return write(&NativeSharedLocalStore::setAside, documentId);
    }
    Task<void> enqueue(NativeSharedOutboxEntry entry) override
    {
        return write(&NativeSharedLocalStore::enqueue, entry);
    }
    Task<QList<NativeSharedOutboxEntry>> outbox(QString documentId) override
    {
        return read(&NativeSharedLocalStore::outbox, documentId);
    }
    Task<QList<NativeSharedOutboxEntry>> allOutbox() override { return read(&NativeSharedLocalStore::allOutbox); }
    Task<void> update(NativeSharedOutboxEntry entry) override { return write(&NativeSharedLocalStore::update, entry); }
    Task<void> markAttempted(QString documentId, QString batchId) override
    {
        return write(&NativeSharedLocalStore::markAttempted, documentId, batchId);
    }
    Task<void> markUnopenable(QString documentId, QString batchId) override
    {
        return write(&NativeSharedLocalStore::markUnopenable, documentId, batchId);
    }
    Task<void> remove(QString documentId, QString batchId) override
    {
        return write(&NativeSharedLocalStore::remove, documentId, batchId);
    }
    Task<void> saveKey(NativeSharedSealedKey key) override { return write(&NativeSharedLocalStore::saveKey, key); }
    Task<NativeSharedKeptKeys> keys(QString documentId) override
    {
        return read(&NativeSharedLocalStore::keys, documentId);
    }
    Task<void> forgetKeysBefore(QString documentId, qint64 generation) override
    {
        return write(&NativeSharedLocalStore::forgetKeysBefore, documentId, generation);
    }
    // Neither counted nor switched: identity calls still succeed while failReads and failWrites
    // are set.
    Task<void> saveIdentity(NativeSharedIdentityRecord record) override { return m_inner->saveIdentity(record); }
    Task<std::optional<NativeSharedIdentityRecord>> loadIdentity(QString userId) override
    {
        return m_inner->loadIdentity(userId);
    }
    Task<bool> claimInviteSeal(QString documentId, QString email, QString userId) override
    {
        return m_inner->claimInviteSeal(documentId, email, userId);
    }
    Task<void> purge(QString documentId) override
    {
        // Counted before the switch is read, so a purge that fails still shows as one attempt.
        ++m_purges;
        if (failPurge)
            return failed<void>();
        return m_inner->purge(documentId);
    }
    bool mayHold(const QString& documentId) const override { return m_inner->mayHold(documentId); }
    Task<QStringList> heldDocumentIds() override { return read(&NativeSharedLocalStore::heldDocumentIds); }

private:
    // A coroutine of its own, so that read and write can stay plain functions and still return a
    // failure as a finished task.
    template<typename T> static Task<T> failed() { co_return std::unexpected(NativeSharedStoreError::unavailable()); }

    // T and Args are deduced from the method pointer alone. type_identity_t keeps the arguments
    // out of deduction, so a const QString& or an lvalue record converts to the method's own
    // parameter type instead of clashing with it.
    template<typename T, typename... Args>
    Task<T> read(Task<T> (NativeSharedLocalStore::*call)(Args...), std::type_identity_t<Args>... args)
    {
        // This is no coroutine, so the count and the switch are settled when the call is made, not
        // when the task is awaited. Clearing failReads afterwards does not rescue a call already
        // refused.
        ++m_reads;
        if (failReads)
            return failed<T>();
        return (m_inner.get()->*call)(std::move(args)...);
    }

    template<typename T, typename... Args>
    Task<T> write(Task<T> (NativeSharedLocalStore::*call)(Args...), std::type_identity_t<Args>... args)
    {
        ++m_writes;
        if (failWrites)
            return failed<T>();
        // The pointer names the base class method, but the call is virtual and lands in the memory
        // store's override.
        return (m_inner.get()->*call)(std::move(args)...);
    }

    std::unique_ptr<NativeSharedMemoryStore> m_inner = std::make_unique<NativeSharedMemoryStore>();
    std::atomic<int> m_reads = 0;
    std::atomic<int> m_writes = 0;
    std::atomic<int> m_purges = 0;
    std::atomic<int> m_setAsides = 0;
};
