#pragma once

#include "shared/engine/NativeSharedLocalRecord.h"
#include "shared/engine/NativeSharedOutboxEntry.h"
#include "shared/engine/NativeSharedRecordStep.h"
#include "shared/engine/NativeSharedStoreError.h"
#include "shared/store/NativeSharedIdentityRecord.h"
#include "shared/store/NativeSharedKeptKeys.h"
#include "shared/store/NativeSharedSealedKey.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QString>
#include <QStringList>

#include <expected>
#include <optional>

// The durable local store of one user's shared scripts: each script's local record and outbox, its kept
// keys and invite seals, and the user's identity record. Safe from any thread; implementations do their
// work on their own executor, so no call blocks the caller's thread, and operations of one user's store
// never overlap.
class NativeSharedLocalStore {
public:
    template<typename T> using Task = QCoro::Task<std::expected<T, NativeSharedStoreError>>;

    virtual ~NativeSharedLocalStore() = default;

    // Local records. A record file that is there but does not read as the script's own fails with
    // unreadable and stays as it is.
    virtual Task<std::optional<NativeSharedLocalRecord>> load(QString documentId) = 0;
    // Replaces any earlier record of the record's documentId, and drops its steps.
    virtual Task<void> save(NativeSharedLocalRecord record) = 0;
    // Adds a step after the record's last: a save that writes what changed rather than the whole script.
    // A step that fails may be left cut short, and so may hide any step added after it: the next save
    // after a failure writes the record.
    virtual Task<void> appendStep(NativeSharedRecordStep step) = 0;
    // The steps of the script's record in the order they were added, up to the first that does not read
    // whole (one cut short by a crash); none without any. Which record they follow is theirs to say.
    virtual Task<QList<NativeSharedRecordStep>> steps(QString documentId) = 0;
    // Moves a record that cannot be used out of the way, kept beside under another name, so the next
    // load finds none and the script is read again from the service; nothing when there is none. Its
    // steps go with it.
    virtual Task<void> setAside(QString documentId) = 0;

    // The outbox. Storing a batch again with the same ct does nothing; with another ct it fails with
    // batchConflict.
    virtual Task<void> enqueue(NativeSharedOutboxEntry entry) = 0;
    // One script's readable entries, by queuedAt and then batchId.
    virtual Task<QList<NativeSharedOutboxEntry>> outbox(QString documentId) = 0;
    virtual Task<QList<NativeSharedOutboxEntry>> allOutbox() = 0;
    // Replaces the stored entry of the same document and batch id; nothing when there is none.
    virtual Task<void> update(NativeSharedOutboxEntry entry) = 0;
    virtual Task<void> markAttempted(QString documentId, QString batchId) = 0;
    virtual Task<void> markUnopenable(QString documentId, QString batchId) = 0;
    virtual Task<void> remove(QString documentId, QString batchId) = 0;
    // The removal of an entry the service has taken: it may be left unflushed, for should a power cut bring
    // the entry back, it is posted again and its batch id makes that the same success. A killed process
    // never brings it back. By default a removal like any other.
    virtual Task<void> removeSent(QString documentId, QString batchId) { return remove(documentId, batchId); }

    // Kept keys: one per script and generation, a later save replacing it.
    virtual Task<void> saveKey(NativeSharedSealedKey key) = 0;
    virtual Task<NativeSharedKeptKeys> keys(QString documentId) = 0;
    virtual Task<void> forgetKeysBefore(QString documentId, qint64 generation) = 0;

    // The user's identity record: one per store; load answers none for another user's.
    virtual Task<void> saveIdentity(NativeSharedIdentityRecord record) = 0;
    virtual Task<std::optional<NativeSharedIdentityRecord>> loadIdentity(QString userId) = 0;

    // The first user to claim an address for a script holds it: true for that user, false for others.
    virtual Task<bool> claimInviteSeal(QString documentId, QString email, QString userId) = 0;

    // The script as a whole: purge drops its record, outbox, kept keys and seals, never the identity or
    // the known keys.
    virtual Task<void> purge(QString documentId) = 0;
    // Whether the store may hold anything of the script; never fails, touches no file it must read.
    virtual bool mayHold(const QString& documentId) const = 0;
    virtual Task<QStringList> heldDocumentIds() = 0;
};
