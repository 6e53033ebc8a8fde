#pragma once

#include "shared/engine/NativeSharedLocalStore.h"
#include "shared/store/NativeKnownKeyStore.h"

#include <QString>

#include <memory>

class SerialExecutor;

// The shared store of one user as private JSON files under one folder:
//   Records/F(documentId).json                  the local record
//   Records/F(documentId).steps                 what saves added since it, a line each (appended)
//   Records/F(documentId).json.unusable-T       a record that could not be used, set aside at T (ms)
//   Outbox/F(documentId)/queuedAt-F(batchId).json  one outbox entry per batch
//   Keys/F(documentId)/generation.json          one kept key per generation
//   InviteSeals/F(documentId).json              the invite seals of a script
//   Identity.json, KnownKeys.json               the user's own
// where F(id) is the id itself when it is 1 to 96 ASCII letters, digits, "-" or "_", else its SHA-256
// in hex, so no id ever names a path outside its folder. Every file but a record's steps is replaced whole
// (written aside, flushed, renamed over), so a crash leaves the old or the new file, never half of one;
// steps are appended and flushed, and one cut short ends what is read. The stored ids inside each file
// decide, never the names. Nothing is cached.
//
// Every store object on one folder (compared with symbolic links resolved) shares one serial executor,
// so their operations never overlap; calling the store from that executor (from a known-key edit, say)
// is a programming error and stops the program. Making a store touches no disk.
class NativeSharedFileStore final : public NativeSharedLocalStore, public NativeKnownKeyStore {
public:
    explicit NativeSharedFileStore(QString directory);
    ~NativeSharedFileStore() override;

    // The store folder of a user under the application's data folder: Shared/F(userId).
    static QString defaultDirectory(const QString& userId);
    // F(id) as above.
    static QString folderName(const QString& id);

    const QString& directory() const { return m_directory; }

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
    Task<void> removeSent(QString documentId, QString batchId) override;
    Task<void> saveKey(NativeSharedSealedKey key) override;
    Task<NativeSharedKeptKeys> keys(QString documentId) override;
    Task<void> forgetKeysBefore(QString documentId, qint64 generation) override;
    Task<void> saveIdentity(NativeSharedIdentityRecord record) override;
    Task<std::optional<NativeSharedIdentityRecord>> loadIdentity(QString userId) override;
    Task<bool> claimInviteSeal(QString documentId, QString email, QString userId) override;
    Task<void> purge(QString documentId) override;
    // Existence tests only, on the calling thread, without waiting for other operations.
    bool mayHold(const QString& documentId) const override;
    Task<QStringList> heldDocumentIds() override;

    QCoro::Task<std::expected<QList<NativeKnownKey>, NativeSharedStoreError>>
    list(std::optional<QString> userId) override;
    QCoro::Task<std::expected<void, NativeAnyError>> update(Edit edit) override;

private:
    struct Files;
    template<typename F> auto onDisk(F job) -> QCoro::Task<std::invoke_result_t<F&, const Files&>>;

    QString m_directory;
    std::shared_ptr<const Files> m_files;
    std::shared_ptr<SerialExecutor> m_executor;
};
