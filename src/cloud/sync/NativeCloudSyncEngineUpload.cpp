/*
 * Sends a script's queued saves one at a time and settles each by the service's answer.
 * uploadWaitingSaves takes the next save, readyToSend seals it again if the record has moved on,
 * and the answer leads to landed, resolveConflict, movedAway or cloudCopyGone. Errors from
 * preparing, sending or settling a save meet in failed, which passes them to handle and ends the
 * pass. The queue and the record in the store are the shared state: each round reads both again,
 * because settling one save changes the revision the next must build on.
 */
#include "cloud/sync/NativeCloudSyncEngine.h"

#include "cloud/service/NativeCloudNetworkFailure.h"
#include "cloud/service/NativeCloudSyncAPI.h"
#include "cloud/stores/NativeCloudScriptStore.h"
#include "cloud/sync/NativeCloudScriptSync.h"
#include "cloud/sync/NativeCloudScriptSyncError.h"
#include "document/ScreenplayDocument.h"
#include "platform/NativeAnalytics.h"
#include "recovery/ScreenplayVersionStore.h"

#include <QDateTime>
#include <QUuid>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

using Status = NativeCloudScriptSyncStatus;
// As the limit for removeQueued this takes in every possible sequence, so the whole queue goes.
constexpr qint64 everySave = std::numeric_limits<qint64>::max();
// A pass settles at most this many saves, then leaves the rest to the coordinator's retry.
constexpr int savesPerPass = 8;

NativeSealedDocument sealedOf(const NativeQueuedSave& save)
{
    return NativeSealedDocument{NativeSealedDocument::currentVersion, save.wrappedDek, save.contentCt, save.metaCt};
}

// The revision a save was sealed for.
qint64 sealedFor(const NativeQueuedSave& save)
{
    // A save based on revision 4 was sealed for 5, and one without a base for 1. openSealed must
    // be given the same number that seal was given.
    return save.baseRevision.value_or(0) + 1;
}

} // namespace

QCoro::Task<> NativeCloudSyncEngine::uploadWaitingSaves()
{
    const auto keepAlive = weak_from_this().lock();
    if (m_movedToShared)
        co_return;
    if (m_needsUpdate) {
        // A newer client's row stands at the service: nothing goes over it until this build can read it.
        publishStatus(Status{Status::Kind::NeedsUpdate, {}});
        co_await refreshWaitingSaves();
        co_return;
    }
    if (const std::optional<QDateTime> notBefore = sendNotBefore()) {
        // The service asked for time: what waits stays, and the retry is asked for no sooner than that.
        publishStatus(Status{Status::Kind::Retrying, {}});
        // The wait is passed in seconds, so 2500 ms becomes 2.5, and it is passed before
        // onRetryNeeded so that the delay is known when the retry is asked for.
        if (m_context.onWaitAsked)
            m_context.onWaitAsked(double(now().msecsTo(*notBefore)) / 1000);
        if (m_context.onRetryNeeded)
            m_context.onRetryNeeded();
        co_await refreshWaitingSaves();
        co_return;
    }
    // Kept as a named callable and passed to off without a move, because the end of each round
    // calls it again.
    auto next = [store = m_context.store, documentId = m_documentId] { return store->nextUpload(documentId); };
    auto asking = off(next);
    std::optional<NativeQueuedSave> offered = co_await asking;
    int settled = 0;
    while (offered) {
        // The key and the token are asked for in every round rather than once per pass, since the
        // script may be locked or the user signed out while a request is awaited.
        const std::optional<Key> key = m_context.key ? m_context.key() : std::nullopt;
        if (!key) {
            publishStatus(NativeCloudScriptSync::refusalStatus(whyNoKey()).value_or(Status{Status::Kind::Locked, {}}));
            co_return;
        }
        const std::optional<QString> token = m_context.token ? m_context.token() : std::nullopt;
        if (!token) {
            publishStatus(Status{Status::Kind::SignedOut, {}});
            co_return;
        }
        // Read again for each save: landed writes a new revision into the record, and readyToSend
        // must compare the next save with that one.
        auto lookUp = [store = m_context.store, documentId = m_documentId] { return store->lookUpRecord(documentId); };
        auto looking = off(std::move(lookUp));
        const NativeCloudScriptStore::RecordLookup lookup = co_await looking;
        if (lookup.file == NativeCloudScriptStore::RecordFile::damaged) {
            // A record that cannot be read is not a script that is gone: its saves stay.
            auto step = handle(NativeAnyError(NativeCloudScriptSyncError::notInCloud()));
            co_await step;
            co_return;
        }
        if (!lookup.record) {
            auto step = dropSavesWithoutRecord(*key);
            co_await step;
            co_return;
        }

        publishStatus(Status{Status::Kind::Saving, {}});
        // Stays empty when readyToSend fails, which tells failed that nothing was handed to the
        // service.
        std::optional<NativeQueuedSave> sending;
        auto readying = readyToSend(*offered, *lookup.record, *key);
        Result<NativeQueuedSave> ready = co_await readying;
        // A default Result<void> is a success, so the branches that set ended do not run into the
        // error handling below.
        Result<void> outcome;
        bool ended = false;
        if (!ready) {
            outcome = std::unexpected(std::move(ready.error()));
        } else {
            sending = *ready;
            auto saving = m_context.api->saveSealed(m_documentId, sending->baseRevision, sending->mutationId,
                                                    sealedOf(*sending), sending->folderId, *token);
            Result<NativeCloudSaveResult> answer = co_await saving;
            if (answer) {
                // A refusal without the row is completed by reading it: only a script without a row is gone.
                auto completing = m_context.api->withConflictRow(std::move(*answer), m_documentId, *token);
                answer = co_await completing;
            }
            if (!answer) {
                outcome = std::unexpected(std::move(answer.error()));
            } else if (answer->kind == NativeCloudSaveResult::Kind::saved && answer->row) {
                auto landing = landed(*sending, *answer->row, *key);
                outcome = co_await landing;
            } else if (answer->kind == NativeCloudSaveResult::Kind::conflict && answer->row) {
                auto resolving = resolveConflict(*sending, *answer->row, *key);
                outcome = co_await resolving;
            } else if (answer->kind == NativeCloudSaveResult::Kind::movedToShared) {
                co_await movedAway();
                ended = true;
            } else {
                auto step = cloudCopyGone(*key);
                co_await step;
                ended = true;
            }
        }
        if (!outcome) {
            // offered is passed as the queue gave it, before readyToSend set attempted, so failed
            // can see whether an earlier pass had already tried to send it.
            auto step = failed(outcome.error(), *offered, sending);
            co_await step;
            co_return;
        }
        // Leaves before the Saved status at the end of the pass, since the script has moved or its
        // cloud copy is gone.
        if (ended)
            co_return;

        if (m_movedToShared)
            break;
        ++settled;
        auto again = off(next);
        offered = co_await again;
        // The limit counts only if something is still waiting. With ten saves settled one by one,
        // the ninth is on offer after eight rounds and a retry is asked for; with exactly eight,
        // offered is empty and the pass ends as Saved.
        if (offered && settled == savesPerPass) {
            publishStatus(Status{Status::Kind::Retrying, {}});
            if (m_context.onRetryNeeded)
                m_context.onRetryNeeded();
            co_return;
        }
    }
    co_await refreshWaitingSaves();
    publishStatus(Status{Status::Kind::Saved, {}});
}

QCoro::Task<> NativeCloudSyncEngine::failed(NativeAnyError error, NativeQueuedSave offered,
                                            std::optional<NativeQueuedSave> sent)
{
    // A save that never left this computer cannot be at the service: it may be superseded again.
    if (sent && !offered.attempted && NativeCloudNetworkFailure::isNeverSent(error)) {
        // Only the flag is taken back. The new base, seals and mutation id from readyToSend stay,
        // since the save written here is the one that was prepared for sending. Had an earlier
        // pass already attempted it, the service might hold it, so the flag would remain.
        sent->attempted = false;
        auto write = [store = m_context.store, save = *sent] { (void)store->replace(save); };
        auto writing = off(std::move(write));
        co_await writing;
    }
    auto step = handle(std::move(error));
    co_await step;
}

QCoro::Task<> NativeCloudSyncEngine::dropSavesWithoutRecord(Key key)
{
    // Saves of a script this computer has no record of can never be sent; their text is kept as a file
    // first, unless a window still shows it.
    auto newest = newestWaitingModel(key);
    Result<std::optional<QuirewellDocumentModel>> opened = co_await newest;
    // Looked up after the await, so that a window opened or closed while the save was being read
    // is taken into account.
    NativeCloudScriptSync* sync = owner();
    const bool shown = sync && sync->host();
    if (opened && *opened && !shown) {
        // Stays false when no onOrphaned is set or when it reports failure. The queue is then left
        // as it is and a retry is asked for, so text that opened and is shown nowhere is not
        // removed before it has been kept.
        bool kept = false;
        if (m_context.onOrphaned) {
            auto orphaning = m_context.onOrphaned(std::move(**opened));
            kept = co_await orphaning;
        }
        if (!kept) {
            publishStatus(Status{Status::Kind::Retrying, {}});
            if (m_context.onRetryNeeded)
                m_context.onRetryNeeded();
            co_await refreshWaitingSaves();
            co_return;
        }
    }
    auto remove = [store = m_context.store, documentId = m_documentId] { store->removeQueued(documentId, everySave); };
    auto removing = off(std::move(remove));
    co_await removing;
}

// Returns the save in the form to be sent: as it stands if its base revision and wrappedDek match
// the record, otherwise opened and sealed again. Either way it is written back to the queue with
// attempted set before the request starts, so a stop in the middle of sending leaves a mark that
// the service may have it. If that write fails, the save is not sent.
QCoro::Task<NativeCloudSyncEngine::Result<NativeQueuedSave>>
NativeCloudSyncEngine::readyToSend(NativeQueuedSave save, NativeCloudScriptRecord record, Key key)
{
    // For example, a save based on 4 meets a record at 6: it is opened as revision 5, sealed for 7
    // under the record's wrappedDek, and its base becomes 6.
    if (save.baseRevision != record.revision || save.wrappedDek != record.wrappedDek) {
        // The record moved on since the save was queued: seal it again for the revision after the record's.
        auto opening = openSealed(save.wrappedDek, save.contentCt, sealedFor(save), key);
        Result<QuirewellDocumentModel> model = co_await opening;
        if (!model)
            co_return std::unexpected(std::move(model.error()));
        // Adding 1 to the largest qint64 would overflow, which is undefined, so such a revision is
        // refused before the sum below.
        if (record.revision == std::numeric_limits<qint64>::max())
            co_return std::unexpected(NativeAnyError(NativeCloudError::invalidResponse()));
        auto sealing = seal(std::move(*model), record.revision.value_or(0) + 1, record.wrappedDek, key);
        Result<NativeSealedDocument> sealed = co_await sealing;
        if (!sealed)
            co_return std::unexpected(std::move(sealed.error()));
        save.baseRevision = record.revision;
        save.wrappedDek = sealed->wrappedDek;
        save.contentCt = sealed->contentCt;
        save.metaCt = sealed->metaCt;
        // The new seals make this a different request from the one the old id named, so it gets
        // its own id. A save that needed no resealing keeps its id through repeated attempts.
        save.mutationId = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    }
    save.attempted = true;
    auto write = [store = m_context.store, save]() -> Result<void> {
        if (auto written = store->replace(save); !written)
            return std::unexpected(NativeAnyError(written.error()));
        return {};
    };
    auto writing = off(std::move(write));
    Result<void> written = co_await writing;
    if (!written)
        co_return std::unexpected(std::move(written.error()));
    co_return save;
}

// Settles a save the service accepted, by comparing the returned revision with the expected one.
// For a save based on 4, a row at 5 is written to the record, a row at 3 is reported as rolled
// back, and a row at 7 is merged because it holds more than this save.
QCoro::Task<NativeCloudSyncEngine::Result<void>> NativeCloudSyncEngine::landed(NativeQueuedSave save,
                                                                               NativeCloudRow row, Key key)
{
    const qint64 expected = sealedFor(save);
    if (row.revision < expected)
        co_return std::unexpected(NativeAnyError(NativeCloudScriptSyncError::rolledBack()));
    if (row.revision > expected) {
        // Another version landed in between: merge it, with what this save carried as the base.
        auto openingSave = openSealed(save.wrappedDek, save.contentCt, expected, key);
        Result<QuirewellDocumentModel> sent = co_await openingSave;
        if (!sent)
            co_return std::unexpected(std::move(sent.error()));
        auto openingRow = open(row, key);
        Result<QuirewellDocumentModel> remote = co_await openingRow;
        if (!remote) {
            // The row that landed later cannot be opened, so there is nothing to merge with;
            // overDamaged decides whether it may be saved over.
            auto replacing = overDamaged(std::move(row), std::move(remote.error()), std::move(key));
            co_return co_await replacing;
        }
        auto integrating = integrate(std::move(row), std::move(*remote), std::move(*sent), std::move(key));
        co_return co_await integrating;
    }

    auto settle = [store = m_context.store, documentId = m_documentId, save, row]() -> Result<void> {
        // The record is read again inside the task and changed field by field, so whatever is not
        // assigned here keeps its stored value. If it has gone in the meantime, nothing is written
        // and the save stays queued.
        std::optional<NativeCloudScriptRecord> record = store->record(documentId);
        if (!record)
            return std::unexpected(NativeAnyError(NativeCloudScriptSyncError::notInCloud()));
        record->revision = row.revision;
        record->syncedAt = row.syncedAt;
        record->folderId = std::nullopt;
        // The row's own sealed texts are preferred. Without them, those just sent are recorded,
        // which were sealed for this same revision.
        if (const auto* sealed = row.sealed()) {
            record->wrappedDek = sealed->wrappedDek;
            record->contentCt = sealed->contentCt;
            record->metaCt = sealed->metaCt;
        } else {
            record->wrappedDek = save.wrappedDek;
            record->contentCt = save.contentCt;
            record->metaCt = save.metaCt;
        }
        if (auto saved = store->save(*record); !saved)
            return std::unexpected(NativeAnyError(saved.error()));
        // Comes after the record is stored: if storing fails, the save is still queued and its
        // text is not lost. The limit is this save's sequence, so saves queued during the upload
        // remain.
        store->removeQueued(documentId, save.sequence);
        return {};
    };
    auto settling = off(std::move(settle));
    Result<void> settled = co_await settling;
    if (!settled)
        co_return settled;
    publishLastSyncedAt();
    if (m_context.analytics)
        m_context.analytics->capture(
            u"sync_succeeded"_s,
            {{u"duration_ms"_s, NativeAnalyticsValue::elapsed(save.queuedAt, QDateTime::currentDateTimeUtc())}});
    co_return {};
}

// Settles a save the service refused because another row stands there. Both the row and the save
// are opened and compared by content: equal scripts need just the record brought up to date, while
// different ones go to integrate with the record's content as the base.
QCoro::Task<NativeCloudSyncEngine::Result<void>> NativeCloudSyncEngine::resolveConflict(NativeQueuedSave save,
                                                                                        NativeCloudRow remote, Key key)
{
    auto read = [store = m_context.store, documentId = m_documentId] { return store->record(documentId); };
    auto reading = off(std::move(read));
    const std::optional<NativeCloudScriptRecord> record = co_await reading;
    if (!record)
        co_return std::unexpected(NativeAnyError(NativeCloudScriptSyncError::notInCloud()));
    // A record without a revision counts as 0. A row at the same revision as the record passes;
    // one below it means the service has gone back, and merging with it could undo newer text.
    if (remote.revision < record->revision.value_or(0))
        co_return std::unexpected(NativeAnyError(NativeCloudScriptSyncError::rolledBack()));

    auto openingRow = open(remote, key);
    Result<QuirewellDocumentModel> remoteModel = co_await openingRow;
    if (!remoteModel) {
        auto replacing = overDamaged(std::move(remote), std::move(remoteModel.error()), std::move(key));
        co_return co_await replacing;
    }
    auto openingSave = openSealed(save.wrappedDek, save.contentCt, sealedFor(save), key);
    Result<QuirewellDocumentModel> sent = co_await openingSave;
    if (!sent)
        co_return std::unexpected(std::move(sent.error()));

    // The opened models are hashed rather than the sealed texts, which can differ for the same
    // script, for instance when sealed for different revisions.
    auto hashingRemote = contentHash(*remoteModel);
    const QString remoteHash = co_await hashingRemote;
    auto hashingSent = contentHash(*sent);
    const QString sentHash = co_await hashingSent;
    if (remoteHash == sentHash) {
        // The service already holds exactly what this save carries.
        auto adopting = adopt(remote, key);
        Result<void> adopted = co_await adopting;
        if (!adopted)
            co_return adopted;
        // Limited to this save's sequence, because a newer save may have been queued during the
        // awaits above and its text is not part of what was compared.
        auto remove = [store = m_context.store, documentId = m_documentId, through = save.sequence] {
            store->removeQueued(documentId, through);
        };
        auto removing = off(std::move(remove));
        co_await removing;
        m_lastKnownHash = remoteHash;
        auto keeping = keepCopy(remote, key);
        co_await keeping;
        publishLastSyncedAt();
        co_return {};
    }

    // A record without contentCt leads to a merge without a base. Content that is there but does
    // not open ends the attempt with an error, unlike in strandedCopy, which goes on without it.
    std::optional<QuirewellDocumentModel> base;
    if (record->contentCt) {
        auto opening = baseModel(*record, key);
        Result<QuirewellDocumentModel> opened = co_await opening;
        if (!opened)
            co_return std::unexpected(std::move(opened.error()));
        base = std::move(*opened);
    }
    auto integrating = integrate(std::move(remote), std::move(*remoteModel), std::move(base), std::move(key));
    co_return co_await integrating;
}

QCoro::Task<NativeCloudSyncEngine::Result<void>> NativeCloudSyncEngine::overDamaged(NativeCloudRow row,
                                                                                    NativeAnyError failure, Key key)
{
    // A damaged row is saved over by the saves the pass goes on to send; any other failure stands.
    auto replacing = saveOverDamagedRow(std::move(row), std::move(key));
    // There are three ends: an error from the replacement itself is returned, false hands back the
    // failure that brought the caller here, and true counts as success. After success the save is
    // not removed here, so the loop in uploadWaitingSaves asks the queue again.
    Result<bool> replaced = co_await replacing;
    if (!replaced)
        co_return std::unexpected(std::move(replaced.error()));
    if (!*replaced)
        co_return std::unexpected(std::move(failure));
    co_return {};
}
