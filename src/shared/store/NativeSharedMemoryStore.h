#pragma once

#include "shared/engine/NativeSharedLocalStore.h"
#include "shared/store/NativeKnownKeyStore.h"
#include "shared/store/NativeQueuedBatch.h"

#include <QHash>
#include <QMap>
#include <QMutex>

// The shared store held in memory for the object's life, by the file store's rules, with two switches
// that fail it on demand: `failing` makes the next write fail once, `unavailable` makes it behave as a
// store that cannot be reached (most reads fail or come back empty, most writes are dropped, enqueues,
// seal claims and known-key edits fail). It holds no damaged data, so `damaged` is always empty, and
// mayHold is always true. Safe from any thread; calling it again from inside a known-key edit is a
// programming error and stops the program.
class NativeSharedMemoryStore final : public NativeSharedLocalStore, public NativeKnownKeyStore {
public:
    NativeSharedMemoryStore() = default;

    void setFailing(bool on);
    void setUnavailable(bool on);
    bool isFailing() const;
    bool isUnavailable() const;

    Task<std::optional<NativeSharedLocalRecord>> load(QString documentId) override;
    Task<void> save(NativeSharedLocalRecord record) override;
    Task<void> appendStep(NativeSharedRecordStep step) override;
    Task<QList<NativeSharedRecordStep>> steps(QString documentId) override;
    Task<void> setAside(QString documentId) override;
    Task<void> enqueue(NativeSharedOutboxEntry entry) override;
    Task<QList<NativeSharedOutboxEntry>> outbox(QString documentId) override;
    Task<QList<NativeSharedOutboxEntry>> allOutbox() override;
    Task<void> update(NativeSharedOutboxEntry entry) override;
    Task<void> markAttempted(QString documentId, QString batchId) override;
    Task<void> markUnopenable(QString documentId, QString batchId) override;
    Task<void> remove(QString documentId, QString batchId) override;
    Task<void> saveKey(NativeSharedSealedKey key) override;
    Task<NativeSharedKeptKeys> keys(QString documentId) override;
    Task<void> forgetKeysBefore(QString documentId, qint64 generation) override;
    Task<void> saveIdentity(NativeSharedIdentityRecord record) override;
    Task<std::optional<NativeSharedIdentityRecord>> loadIdentity(QString userId) override;
    Task<bool> claimInviteSeal(QString documentId, QString email, QString userId) override;
    Task<void> purge(QString documentId) override;
    bool mayHold(const QString& documentId) const override;
    Task<QStringList> heldDocumentIds() override;

    QCoro::Task<std::expected<QList<NativeKnownKey>, NativeSharedStoreError>>
    list(std::optional<QString> userId) override;
    QCoro::Task<std::expected<void, NativeAnyError>> update(Edit edit) override;

private:
    template<typename F> auto guarded(F body) -> std::invoke_result_t<F&>;
    std::expected<void, NativeSharedStoreError> written(bool failsWhenUnavailable, const std::function<void()>& change);

    mutable QMutex m_lock;
    bool m_failing = false;
    bool m_unavailable = false;
    QMap<QString, NativeSharedLocalRecord> m_records;
    QMultiMap<QString, NativeSharedLocalRecord> m_setAside;
    QHash<QString, QList<NativeSharedRecordStep>> m_steps;
    QHash<NativeQueuedBatch, NativeSharedOutboxEntry> m_outbox;
    QHash<NativeQueuedBatch, NativeSharedSealedKey> m_keys; // batchId: the generation in decimal
    std::optional<NativeSharedIdentityRecord> m_identity;
    QList<NativeKnownKey> m_known;
    QHash<QString, QMap<QString, QString>> m_inviteSeals;
};
