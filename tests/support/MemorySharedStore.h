#pragma once

#include "shared/engine/NativeSharedLocalStore.h"

#include <QMap>
#include <QMutex>

#include <atomic>

// The shared store in memory, for engine tests: the same rules as the folder store (outbox order,
// batchConflict for another ct, update and marks only of stored entries), answered at once on the calling
// thread, with switches that make reads, writes or purges fail as a broken disk does. Safe from any thread.
class MemorySharedStore final : public NativeSharedLocalStore {
public:
    // While set, every operation of that group fails with `unavailable`. Reads: load, outbox, allOutbox,
    // heldDocumentIds; writes: save, enqueue, update, the marks, remove, forgetKeysBefore; purges: purge.
    std::atomic<bool> failReads = false;
    std::atomic<bool> failWrites = false;
    std::atomic<bool> failPurge = false;

    // What the store holds now, and how many calls of each group reached it (failed ones included).
    std::optional<NativeSharedLocalRecord> record(const QString& documentId) const;
    QList<NativeSharedOutboxEntry> entries(const QString& documentId) const;
    int reads() const;
    int writes() const;
    int purges() const;
    // Puts a record or an entry in place as an earlier run would have left it.
    void put(const NativeSharedLocalRecord& record);
    void put(const NativeSharedOutboxEntry& entry);

    Task<std::optional<NativeSharedLocalRecord>> load(QString documentId) override;
    Task<void> save(NativeSharedLocalRecord record) override;
    Task<void> enqueue(NativeSharedOutboxEntry entry) override;
    Task<QList<NativeSharedOutboxEntry>> outbox(QString documentId) override;
    Task<QList<NativeSharedOutboxEntry>> allOutbox() override;
    Task<void> update(NativeSharedOutboxEntry entry) override;
    Task<void> markAttempted(QString documentId, QString batchId) override;
    Task<void> markUnopenable(QString documentId, QString batchId) override;
    Task<void> remove(QString documentId, QString batchId) override;
    Task<void> saveKey(NativeSharedSealedKey) override { co_return std::unexpected(NativeSharedStoreError::unavailable()); }
    Task<NativeSharedKeptKeys> keys(QString) override { co_return NativeSharedKeptKeys(); }
    Task<void> saveIdentity(NativeSharedIdentityRecord) override { co_return std::unexpected(NativeSharedStoreError::unavailable()); }
    Task<std::optional<NativeSharedIdentityRecord>> loadIdentity(QString) override { co_return std::optional<NativeSharedIdentityRecord>(); }
    Task<bool> claimInviteSeal(QString, QString, QString) override { co_return std::unexpected(NativeSharedStoreError::unavailable()); }
    Task<void> forgetKeysBefore(QString documentId, qint64 generation) override;
    Task<void> purge(QString documentId) override;
    bool mayHold(const QString& documentId) const override;
    Task<QStringList> heldDocumentIds() override;

private:
    std::expected<void, NativeSharedStoreError> written(const std::function<void()>& change);
    std::expected<void, NativeSharedStoreError> enqueued(const NativeSharedOutboxEntry& entry);
    std::expected<void, NativeSharedStoreError> changed(const QString& documentId, const QString& batchId,
                                                        const std::function<void(NativeSharedOutboxEntry&)>& edit);
    bool readFails();

    mutable QMutex m_mutex;
    QMap<QString, NativeSharedLocalRecord> m_records;
    // Per script, in the order enqueued; listings sort.
    QMap<QString, QList<NativeSharedOutboxEntry>> m_outbox;
    int m_reads = 0;
    int m_writes = 0;
    int m_purges = 0;
};
