/*
 * Deals with rows and errors that stop the usual upload or check, and moves the record when a row
 * is taken over. Errors end in handle(), which chooses one status and whether to retry; a vanished
 * row goes to cloudCopyGone(), a script that became shared to movedAway(). Both
 * saveOverDamagedRow() and adopt() bring the record to the row's revision, the first with this
 * computer's text, the second with the row's. Records are read from the store when needed, and the
 * sync object is looked up again after waits, since either may have changed meanwhile.
 */
#include "cloud/sync/NativeCloudSyncEngine.h"

#include "cloud/service/NativeCloudMovedToShared.h"
#include "cloud/service/NativeCloudNetworkFailure.h"
#include "cloud/service/NativeCloudSyncAPI.h"
#include "cloud/service/NativeCloudSyncRefusal.h"
#include "cloud/stores/NativeCloudScriptStore.h"
#include "cloud/sync/NativeCloudScriptSync.h"
#include "cloud/sync/NativeCloudScriptSyncError.h"
#include "cloud/sync/NativeCloudRowFault.h"
#include "cloud/sync/NativeCloudSealing.h"
#include "cloud/sync/NativeKeptCloudRow.h"
#include "crypto/E2EEError.h"
#include "errors/NativeAPIFailure.h"
#include "errors/NativeCloudError.h"
#include "model/QuirewellDocumentModel.h"
#include "service/NativeCloudNotifications.h"

#include <limits>

using namespace Qt::StringLiterals;

namespace {

using Status = NativeCloudScriptSyncStatus;
// As the last sequence number to remove, this covers the whole outbox.
constexpr qint64 everySave = std::numeric_limits<qint64>::max();

QString unlockFailureText()
{
    return u"This script couldn't be unlocked with this account's key. Your changes are kept on this computer."_s;
}

} // namespace

QString NativeCloudSyncEngine::damagedRowNotice(const QString& keptAt)
{
    return u"The copy in Quirewell Cloud was damaged and couldn't be opened. The script on this computer was saved "
           u"over it. The damaged copy is kept in %1"_s.arg(keptAt);
}

// The order of steps keeps a way back: find the local text, keep the damaged bytes, move the
// record, queue the save, and only then drop the older saves. A failure before the record is
// written leaves record and outbox as they were; a failure to queue puts the old record back.
QCoro::Task<NativeCloudSyncEngine::Result<bool>> NativeCloudSyncEngine::saveOverDamagedRow(NativeCloudRow row, Key key)
{
    const auto keepAlive = weak_from_this().lock();
    // Only damaged bytes are saved over. A row that authenticates under this script's key but does not
    // read was written by a newer client: saves stop until this build is updated. A row under another
    // key, or another script's, is not this one's to replace.
    auto inspect = [row, key, documentId = m_documentId] { return NativeCloudRowFaults::of(row, key, documentId); };
    auto inspecting = off(std::move(inspect));
    const NativeCloudRowFault fault = co_await inspecting;
    if (fault == NativeCloudRowFault::newer) {
        // The flag outlasts this call. performCheck() clears it when a newer row opens, or when
        // the service's revision is no longer above the record's.
        m_needsUpdate = true;
        co_return std::unexpected(NativeAnyError(NativeCloudError::updateRequired()));
    }
    // With false the caller still has its own error from opening the row, and performCheck()
    // passes that one to handle().
    if (fault != NativeCloudRowFault::damagedContent && fault != NativeCloudRowFault::damagedKey)
        co_return false;

    // The writer's text is whole on this computer: the window's, else the newest waiting save, else the
    // record's.
    std::optional<QuirewellDocumentModel> local;
    // A window can hold edits that were never queued, so its text comes before the outbox.
    if (const std::optional<HostSnapshot> snapshot = hostSnapshot()) {
        local = snapshot->model;
    } else {
        auto newest = newestWaitingModel(key);
        Result<std::optional<QuirewellDocumentModel>> waiting = co_await newest;
        if (!waiting)
            co_return std::unexpected(std::move(waiting.error()));
        local = std::move(*waiting);
    }
    auto read = [store = m_context.store, documentId = m_documentId] { return store->record(documentId); };
    auto reading = off(read);
    std::optional<NativeCloudScriptRecord> record = co_await reading;
    if (!record)
        co_return std::unexpected(NativeAnyError(NativeCloudScriptSyncError::notInCloud()));
    // Reached with no window and no waiting save: the text in the record is then the newest there
    // is.
    if (!local) {
        auto opening = baseModel(*record, key);
        Result<QuirewellDocumentModel> base = co_await opening;
        if (!base)
            co_return std::unexpected(std::move(base.error()));
        local = std::move(*base);
    }

    // Nothing goes over the row before its bytes are kept here.
    auto keep = [directory = m_context.store->directory(), documentId = m_documentId, row] {
        return NativeKeptCloudRow::keep(directory, documentId, row);
    };
    auto keeping = off(std::move(keep));
    const std::expected<QString, PrivateFileError> kept = co_await keeping;
    if (!kept)
        co_return std::unexpected(NativeAnyError(NativeCloudScriptSyncError::damagedNotKept(kept.error().message())));

    // A damaged wrapped key leaves the script's document key unknown to any other computer: the text goes
    // over it under a new one.
    QString wrappedDek = record->wrappedDek;
    if (fault == NativeCloudRowFault::damagedKey) {
        auto making = newWrappedDek(key);
        Result<QString> made = co_await making;
        if (!made)
            co_return std::unexpected(std::move(made.error()));
        wrappedDek = *made;
    }

    // The record follows the service to the damaged revision, holding the text about to go over it, so
    // that the save is based on that revision and later merges start from this text.
    auto sealing = seal(*local, row.revision, wrappedDek, key);
    Result<NativeSealedDocument> resealed = co_await sealing;
    if (!resealed)
        co_return std::unexpected(std::move(resealed.error()));
    // Kept so that the record can be put back if no save gets queued below.
    const NativeCloudScriptRecord before = *record;
    // With a damaged row at revision 9 the record moves to 9, holding text sealed for 9. enqueue()
    // then reads this record and seals the save for 10.
    record->revision = row.revision;
    record->syncedAt = row.syncedAt;
    record->folderId = std::nullopt;
    record->wrappedDek = resealed->wrappedDek;
    record->contentCt = resealed->contentCt;
    record->metaCt = resealed->metaCt;
    auto write = [store = m_context.store, record = *record]() -> Result<void> {
        if (auto saved = store->save(record); !saved)
            return std::unexpected(NativeAnyError(saved.error()));
        return {};
    };
    auto writing = off(std::move(write));
    if (Result<void> written = co_await writing; !written)
        co_return std::unexpected(std::move(written.error()));

    // Queued even when it is the text the service last held readable: the damaged copy must go.
    const std::optional<QString> knownBefore = std::exchange(m_lastKnownHash, std::nullopt);
    // The record must be written before this call, because enqueue() takes both the base revision
    // and the wrapped key from the stored record. With the known hash cleared, it cannot answer
    // that the text is already in the cloud.
    auto queueing = enqueue(*local);
    Result<std::optional<NativeQueuedSave>> queued = co_await queueing;
    // Without a queued save the record must not stay at the damaged revision: later checks would
    // find nothing newer than the record, and the damaged row would stay in the cloud.
    if (!queued || !*queued) {
        m_lastKnownHash = knownBefore;
        auto restore = [store = m_context.store, record = before] { (void)store->save(record); };
        auto restoring = off(std::move(restore));
        co_await restoring;
        if (!queued)
            co_return std::unexpected(std::move(queued.error()));
        co_return false;
    }
    // The new save replaces those queued before it. If its sequence is 12, the saves through 11 go
    // and 12 stays.
    auto remove = [store = m_context.store, documentId = m_documentId, through = (*queued)->sequence - 1] {
        store->removeQueued(documentId, through);
        return store->queued(documentId).size();
    };
    auto removing = off(std::move(remove));
    const qsizetype waiting = co_await removing;
    if (NativeCloudScriptSync* sync = owner()) {
        // Corrects the count enqueue() published, which still included the saves just removed.
        sync->setWaitingSaves(int(waiting));
        if (NativeCloudScriptHost* host = sync->host())
            host->showCloudNotice(damagedRowNotice(*kept));
    }
    co_return true;
}

// Changes only the record. The outbox, m_lastKnownHash and the local copy are the caller's to
// bring into line, as performCheck() does after applying a row directly.
QCoro::Task<NativeCloudSyncEngine::Result<void>> NativeCloudSyncEngine::adopt(NativeCloudRow row, Key key)
{
    auto read = [store = m_context.store, documentId = m_documentId] { return store->record(documentId); };
    auto reading = off(std::move(read));
    std::optional<NativeCloudScriptRecord> old = co_await reading;
    if (!old)
        co_return std::unexpected(NativeAnyError(NativeCloudScriptSyncError::notInCloud()));

    // Starts from the old record so that fields the row says nothing about, such as
    // conflictNoticePending, survive.
    NativeCloudScriptRecord record = *old;
    record.revision = row.revision;
    record.syncedAt = row.syncedAt;
    record.folderId = std::nullopt;
    // Sealed parts are taken over without being opened, so nothing here notices a row that cannot
    // be read; performCheck() opens the row before it calls this.
    if (const auto* sealed = row.sealed()) {
        record.wrappedDek = sealed->wrappedDek;
        record.contentCt = sealed->contentCt;
        record.metaCt = sealed->metaCt;
    } else {
        auto opening = openPlaintext(row);
        Result<QuirewellDocumentModel> model = co_await opening;
        if (!model)
            co_return std::unexpected(std::move(model.error()));
        // A wrapped key the record already has is used again; a new one is made only for a record
        // without any.
        if (record.wrappedDek.isEmpty()) {
            auto making = newWrappedDek(key);
            Result<QString> wrapped = co_await making;
            if (!wrapped)
                co_return std::unexpected(std::move(wrapped.error()));
            record.wrappedDek = *wrapped;
        }
        // Sealed for the row's own revision, so that the record's content opens at the revision
        // stored beside it.
        auto sealing = seal(std::move(*model), row.revision, record.wrappedDek, key);
        Result<NativeSealedDocument> resealed = co_await sealing;
        if (!resealed)
            co_return std::unexpected(std::move(resealed.error()));
        record.contentCt = resealed->contentCt;
        record.metaCt = resealed->metaCt;
    }

    auto write = [store = m_context.store, record]() -> Result<void> {
        if (auto saved = store->save(record); !saved)
            return std::unexpected(NativeAnyError(saved.error()));
        return {};
    };
    auto writing = off(std::move(write));
    co_return co_await writing;
}

QCoro::Task<NativeCloudSyncEngine::Result<QuirewellDocumentModel>>
NativeCloudSyncEngine::openPlaintext(NativeCloudRow row)
{
    // Taken in whatever the account's encryption state: that state is the service's own word, so refusing
    // here would not keep out text the service put in, only leave an older script unopenable for good. The
    // row is sealed on adoption and goes back sealed with the next save.
    const NativeCloudRow::Plaintext* plaintext = row.plaintext();
    // A row that is neither sealed nor unencrypted ends here as an invalid response.
    if (!plaintext)
        co_return std::unexpected(NativeCloudSealing::invalidResponse());
    auto decode = [json = plaintext->json, documentId = m_documentId] {
        return NativeCloudSealing::openPlaintext(json, documentId);
    };
    auto decoding = off(std::move(decode));
    co_return co_await decoding;
}

// There are three ways out. A window that shows the script is told and keeps the text; without a
// window, waiting text must first become a file; with nothing waiting, the local traces go at
// once. If the text cannot be kept, both the outbox and the record stay.
QCoro::Task<> NativeCloudSyncEngine::cloudCopyGone(Key key)
{
    const auto keepAlive = weak_from_this().lock();
    // Published ahead of the waits; the branches that leave the saves in place replace it with
    // Retrying.
    publishStatus(Status{Status::Kind::Removed, {}});

    auto newest = newestWaitingModel(key);
    Result<std::optional<QuirewellDocumentModel>> opened = co_await newest;
    std::optional<QuirewellDocumentModel> model = opened ? std::move(*opened) : std::nullopt;

    NativeCloudScriptSync* sync = owner();
    if (NativeCloudScriptHost* host = sync ? sync->host() : nullptr) {
        host->cloudCopyWasRemoved();
    } else if (model && m_context.onOrphaned) {
        // The waiting saves go only once the newest of them is kept as a file; until then they stay and
        // the script is tried again.
        auto orphaning = m_context.onOrphaned(std::move(*model));
        const bool kept = co_await orphaning;
        if (!kept) {
            publishStatus(Status{Status::Kind::Retrying, {}});
            if (m_context.onRetryNeeded)
                m_context.onRetryNeeded();
            co_await refreshWaitingSaves();
            co_return;
        }
    } else if (model) {
        // With no handler to write the file, the outbox and the record are left untouched.
        publishStatus(Status{Status::Kind::Retrying, {}});
        co_return;
    }

    auto remove = [store = m_context.store, documentId = m_documentId] {
        // Both removals share one job, so no other job on this executor sees the record without
        // its saves or the saves without their record.
        store->removeQueued(documentId, everySave);
        store->removeRecord(documentId);
    };
    auto removing = off(std::move(remove));
    co_await removing;
    if (m_context.notifications)
        m_context.notifications->postDocumentLineageNeeded();
}

QCoro::Task<> NativeCloudSyncEngine::movedAway()
{
    if (m_movedToShared)
        co_return;
    // Set before the first wait, so that a second such failure arriving meanwhile returns above
    // and onMovedToShared runs once. The waiting saves are not removed here; strandedCopy() and
    // letGoOfStranded() deal with them.
    m_movedToShared = true;
    const auto keepAlive = weak_from_this().lock();
    co_await refreshWaitingSaves();
    if (m_context.onMovedToShared)
        m_context.onMovedToShared(m_documentId);
}

QCoro::Task<> NativeCloudSyncEngine::showPendingNotice()
{
    const auto keepAlive = weak_from_this().lock();
    NativeCloudScriptSync* sync = owner();
    // With no window to show it, the notice stays marked in the record for a later call.
    if (!sync || !sync->host())
        co_return;
    auto read = [store = m_context.store, documentId = m_documentId] { return store->record(documentId); };
    auto reading = off(std::move(read));
    std::optional<NativeCloudScriptRecord> record = co_await reading;
    if (!record || !record->conflictNoticePending)
        co_return;
    // Asked for again because the sync object may have gone while the record was read.
    if (NativeCloudScriptSync* current = owner())
        current->setConflictNotice(
            NativeCloudScriptSync::ConflictNotice{QDateTime::currentDateTimeUtc(), std::nullopt});
    record->conflictNoticePending = false;
    // A notice that stays marked shows again with the next window; nothing worse.
    auto write = [store = m_context.store, record = *record] { (void)store->save(record); };
    auto writing = off(std::move(write));
    co_await writing;
}

// The first matching case wins, so the order of the tests matters. Cancellation and a move to
// shared leave before any status is published; an error that matches no case keeps the starting
// values, Retrying with another try.
QCoro::Task<> NativeCloudSyncEngine::handle(NativeAnyError error)
{
    const auto keepAlive = weak_from_this().lock();
    if (error.isCancellation())
        co_return;
    if (error.as<NativeCloudMovedToShared>()) {
        co_await movedAway();
        co_return;
    }

    Status status{Status::Kind::Retrying, {}};
    bool retry = true;
    const std::optional<NativeCloudError> cloud = error.cloudError();
    const auto* own = error.as<NativeCloudScriptSyncError>();
    if (cloud && cloud->kind() == NativeCloudError::Kind::unauthorized) {
        status = Status{Status::Kind::SignedOut, {}};
        // No retry here or in the next two cases: signing in, updating or unlocking has to come
        // first, and repeating the request would only fail again.
        retry = false;
    } else if (cloud && cloud->kind() == NativeCloudError::Kind::updateRequired) {
        status = Status{Status::Kind::NeedsUpdate, {}};
        retry = false;
    } else if (own && own->kind() == NativeCloudScriptSyncError::Kind::locked) {
        status = Status{Status::Kind::Locked, {}};
        retry = false;
    } else if (const auto* refusal = error.as<NativeCloudSyncRefusal>()) {
        status = Status::failed(refusal->errorDescription());
        retry = false;
    } else if (own
               && (own->kind() == NativeCloudScriptSyncError::Kind::rolledBack
                   || own->kind() == NativeCloudScriptSyncError::Kind::damagedNotKept)) {
        // Tried again later: the folder may take the damaged copy by then.
        status = Status::failed(own->errorDescription());
    } else if (error.as<E2EEError>()) {
        status = Status::failed(unlockFailureText());
        // The same key would fail on the same bytes again, so no retry is asked for.
        retry = false;
    } else if (NativeCloudNetworkFailure::isOffline(error)) {
        // The retry stays on: being offline changes only what the writer is told.
        status = Status{Status::Kind::Offline, {}};
    }
    // A requested wait counts only when a retry follows; for a refusal or a sign-out it is
    // ignored.
    if (const auto* failure = error.as<NativeAPIFailure>(); failure && failure->retryAfter && retry) {
        // Seconds become milliseconds: a wait of 30 adds 30000. The limit is set before
        // onRetryNeeded() runs, so a retry started from there already finds it.
        m_sendNotBefore = now().addMSecs(qint64(*failure->retryAfter * 1000));
        if (m_context.onWaitAsked)
            m_context.onWaitAsked(*failure->retryAfter);
    }
    publishStatus(status);
    if (retry && m_context.onRetryNeeded)
        m_context.onRetryNeeded();
    // Comes last and on each path that published a status here, so that the owner's count matches
    // the outbox after the failure.
    co_await refreshWaitingSaves();
}

QCoro::Task<NativeCloudSyncEngine::Result<QuirewellDocumentModel>> NativeCloudSyncEngine::open(NativeCloudRow row,
                                                                                               Key key)
{
    if (const auto* sealed = row.sealed()) {
        // The row's revision goes in with the content, since sealed content opens only at the
        // revision it was sealed for.
        auto opening = openSealed(sealed->wrappedDek, sealed->contentCt, row.revision, std::move(key));
        co_return co_await opening;
    }
    auto reading = openPlaintext(std::move(row));
    co_return co_await reading;
}

// Takes the sealed parts from the record, not from the row, because an unencrypted row has none.
// It therefore has to run after adopt() has put this row's text into the record; earlier, it would
// pair the older content with the new revision.
QCoro::Task<> NativeCloudSyncEngine::keepCopy(NativeCloudRow row, Key key)
{
    auto read = [store = m_context.store, documentId = m_documentId] { return store->record(documentId); };
    auto reading = off(std::move(read));
    const std::optional<NativeCloudScriptRecord> record = co_await reading;
    // Without a record or its sealed parts no copy is written, and the caller is not told.
    if (!record || !record->contentCt || !record->metaCt)
        co_return;
    auto keeping = keepCopy(NativeSealedDocument{NativeSealedDocument::currentVersion, record->wrappedDek,
                                                 *record->contentCt, *record->metaCt},
                            row.revision, key.userId);
    co_await keeping;
}
