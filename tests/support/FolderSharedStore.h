#pragma once

#include "shared/engine/NativeSharedLocalStore.h"

#include <QString>

#include <memory>

class SerialExecutor;

// The shared store as files in one folder, for the tests that kill a process mid-write: every file is
// written to a temporary name, flushed, renamed over its target and the folder flushed (DurableFiles), so
// whatever an operation finished is on the disk and nothing is ever half written. Layout as the
// application's store keeps it: "Records/<name>.json" and "Outbox/<name>/<queuedAt>-<name>.json", where
// a name is the id itself when it is 1 to 96 letters, digits, "-" or "_", else its SHA-256 in hex.
// The disk work runs on the store's own serial executor; callers are resumed on their own thread. Make
// one object per folder in a process: two would not wait for each other.
class FolderSharedStore final : public NativeSharedLocalStore {
public:
    explicit FolderSharedStore(QString folder);
    ~FolderSharedStore() override;

    const QString& folder() const { return m_folder; }
    static QString fileName(const QString& id);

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
    struct Files;
    template <typename F>
    auto onDisk(F job) -> QCoro::Task<std::invoke_result_t<F&, Files&>>;

    QString m_folder;
    std::unique_ptr<Files> m_files;
    std::unique_ptr<SerialExecutor> m_executor;
};
