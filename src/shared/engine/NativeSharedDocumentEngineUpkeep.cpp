// The engine's own services: failures and holds, removal, status and durability, timers and back-off,
// and the local record.

#include "shared/engine/NativeSharedDocumentEngine.h"

#include "automerge/AutomergeHost.h"
#include "crypto/E2EEBytes.h"
#include "platform/Async.h"
#include "platform/NativeScheduled.h"
#include "shared/engine/NativeSharedLocalStore.h"
#include "shared/engine/ShownLinesRecord.h"

#include <algorithm>

namespace {

// In seconds. It caps the doubling in backOff, but a longer wait asked for by the server still
// wins there.
constexpr double LongestRetry = 60.0;

} // namespace

// Turns expected pull failures into a hold and reports success, so the caller goes on and the
// status shows the trouble. An error of an unrecognised type is handed back.
QCoro::Task<NativeSharedDocumentEngine::Fallible<void>> NativeSharedDocumentEngine::failed(NativeAnyError error)
{
    if (const auto* halt = error.as<Halt>()) {
        pullHold = halt->status;
        co_return Fallible<void>();
    }
    if (const auto* sync = error.as<NativeSharedSyncError>()) {
        // Both conditions are needed to treat the writer as removed, since removal wipes local
        // work. Any other sync error, including a refusal with another code, becomes offline.
        if (sync->kind() == NativeSharedSyncError::Kind::refused && sync->code() == NativeCollaborationCode::notAMember)
            co_await removedFromScript();
        else
            pullHold = NativeSharedSyncStatus::offline;
        co_return Fallible<void>();
    }
    if (error.as<NativeURLError>() || error.as<NativeSharedStoreError>()) {
        pullHold = NativeSharedSyncStatus::offline;
        co_return Fallible<void>();
    }
    co_return std::unexpected(std::move(error));
}

// The upload counterpart of failed(), also used when sealing can't get a key. It returns nothing:
// callers must look at isRemoved afterwards, because one path clears the whole engine.
QCoro::Task<void> NativeSharedDocumentEngine::uploadFailed(NativeAnyError error)
{
    if (const auto* halt = error.as<Halt>()) {
        pullHold = halt->status;
        co_return;
    }
    double atLeast = 0;
    if (const auto* sync = error.as<NativeSharedSyncError>()) {
        if (sync->kind() == NativeSharedSyncError::Kind::refused) {
            if (sync->code() == NativeCollaborationCode::notAMember) {
                co_await removedFromScript();
                co_return;
            }
            if (sync->code() == NativeCollaborationCode::scriptInTrash) {
                // Returns before backOff, so this path arms no retry.
                uploadHold = NativeSharedSyncStatus::inTrash;
                co_return;
            }
        }
        // A missing retryAfter counts as 0, which leaves the wait to retryDelay alone.
        if (sync->kind() == NativeSharedSyncError::Kind::rateLimited)
            atLeast = sync->retryAfter().value_or(0);
    } else if (!error.as<NativeURLError>()) {
        // Reached for errors that are neither sync nor URL errors. Plain network trouble is
        // expected and isn't logged.
        log({NativeSharedProblem::Kind::uploadFailed});
    }
    uploadHold = NativeSharedSyncStatus::offline;
    backOff(atLeast);
}

// Clears everything held in memory and sends the events before its first suspension; the store is
// purged last. Coroutines that resume later therefore see the finished removal.
QCoro::Task<void> NativeSharedDocumentEngine::removedFromScript()
{
    if (isRemoved)
        co_return;
    // Set first, so a second call returns at once and sends no second Removed event.
    isRemoved = true;
    readable = false;
    doc.reset();
    recordBase.reset();
    recordSteps.reset();
    replayLog.clear();
    // Puts an empty document in place of the old one. If there is no host or creation fails, doc
    // stays empty, so users of doc must test it.
    if (auto host = AutomergeHost::forThisThread()) {
        if (auto fresh = AutomergeDocument::create(*host, options.actor))
            doc.emplace(std::move(*fresh));
    }
    lines = ShownLines();
    renderedCopies.clear();
    localWork.clear();
    unsent.clear();
    unsentSince.reset();
    sealWaitUntil.reset();
    held.clear();
    stored.clear();
    unsealable = false;
    // With held emptied and unsealable cleared this yields durable, so both must be reset first.
    updateDurability();
    dirty = false;
    cancelTimers();
    // Set directly because refreshStatus does nothing while the engine is opening, and a removal
    // must be reported even then.
    if (currentStatus != NativeSharedSyncStatus::removed) {
        currentStatus = NativeSharedSyncStatus::removed;
        send({NativeSharedEngineEvent::Status{NativeSharedSyncStatus::removed}});
    }
    send({NativeSharedEngineEvent::Removed{}});
    if (options.store) {
        // Nothing of the script is kept for a writer who left it; a failed purge changes nothing here.
        auto purge = options.store->purge(options.documentId);
        co_await purge;
    }
}

// Derives the status from scratch out of the current flags, and sends an event when it differs
// from the last one. Call it after changing a hold.
void NativeSharedDocumentEngine::refreshStatus()
{
    if (opening)
        return;
    NativeSharedSyncStatus next = NativeSharedSyncStatus::saved;
    if (isRemoved) {
        next = NativeSharedSyncStatus::removed;
    } else {
        std::optional<NativeSharedSyncStatus> hold;
        // Several holds can be active together; the one that comes earliest in holdOrder wins,
        // whichever side set it.
        for (const NativeSharedSyncStatus candidate : holdOrder()) {
            if (pullHold == candidate || uploadHold == candidate
                || (candidate == NativeSharedSyncStatus::tooLarge && unsealable)
                || (candidate == NativeSharedSyncStatus::snapshotUnreadable && selfCheckFailed)) {
                hold = candidate;
                break;
            }
        }
        // Without a hold, an unreadable document leaves the status alone. Otherwise saving applies
        // while work waits or rows are missing, for example with seq 7 and serverSeq 9.
        if (hold)
            next = *hold;
        else if (!readable)
            return;
        else if (anySendable() || !unsent.isEmpty() || seq < serverSeq)
            next = NativeSharedSyncStatus::saving;
    }
    if (next == currentStatus)
        return;
    currentStatus = next;
    send({NativeSharedEngineEvent::Status{next}});
}

// Durable here means that no batch is in held and no change is too large to seal. Changes merely
// waiting in unsent don't count against it.
void NativeSharedDocumentEngine::updateDurability()
{
    const bool now = held.isEmpty() && !unsealable;
    if (now == isDurable)
        return;
    isDurable = now;
    send({NativeSharedEngineEvent::Storage{now}});
}

void NativeSharedDocumentEngine::cancelTimers()
{
    for (auto* timer : {&saveTimer, &sealTimer, &compactionTimer}) {
        if (*timer)
            (*timer)->cancel();
        timer->reset();
    }
    cancelRetry();
}

// The generation rises even when no timer is armed, so a callback that has already started carries
// an outdated number into retryDue.
void NativeSharedDocumentEngine::cancelRetry()
{
    if (retryTimer)
        retryTimer->cancel();
    retryTimer.reset();
    ++retryGeneration;
}

// Takes the shortest wait the server allows, in seconds, or 0 for none. The delay grows on each
// call, even when the timer already armed is kept.
void NativeSharedDocumentEngine::backOff(double atLeast)
{
    // Successive calls give 1, 2, 4, 8, 16, 32 and then 60 seconds.
    retryDelay = retryDelay <= 0 ? 1.0 : std::min(retryDelay * 2, LongestRetry);
    if (closed || isRemoved)
        return;
    const qint64 now = nowMs();
    // With no demanded wait this is 0, which cannot be later than the armed retry, so an armed
    // timer stays. At time 1000 a demand of 30 seconds gives 31,000 and replaces a retry set for
    // 5000.
    const qint64 notBefore = atLeast > 0 ? now + qint64(atLeast * 1000) : 0;
    if (retryTimer && !retryTimer->isCancelled()) {
        // The retry already armed comes no sooner than this one would.
        if (notBefore <= std::max(sendNotBeforeMs, retryAtMs))
            return;
        cancelRetry();
    }
    const double delay = std::max(atLeast, retryDelay);
    retryAtMs = now + qint64(delay * 1000);
    // Keeps the later of the two limits, so a following failure without a demanded wait can't
    // shorten one the server asked for.
    sendNotBeforeMs = std::max(notBefore, sendNotBeforeMs);
    // Read after cancelRetry has raised the number; taken earlier, the new timer would carry an
    // outdated one.
    const qint64 generation = retryGeneration;
    retryTimer = after(delay, [generation](NativeSharedDocumentEngine& engine) -> QCoro::Task<void> {
        co_await engine.retryDue(generation);
    });
}

// One timer serves all requests made while it is armed, and later requests don't push it back, so
// steady editing can't postpone the save for ever.
void NativeSharedDocumentEngine::scheduleSave()
{
    if (saveTimer || closed)
        return;
    saveTimer = after(options.recordSaveDelay,
                      [](NativeSharedDocumentEngine& engine) -> QCoro::Task<void> { co_await engine.saveDue(); });
}

QCoro::Task<void> NativeSharedDocumentEngine::saveDue()
{
    co_await serial([this]() -> QCoro::Task<void> {
        // Cleared before saving, because saveRecord may call scheduleSave, which does nothing
        // while a timer is still set.
        saveTimer.reset();
        if (!closed && !isRemoved)
            co_await saveRecord();
    });
}

// Fills in the record's position and attribution; saveRecord adds the generation, the time and the
// sealed contents. When openedAt is set, doc must hold a document, as it is dereferenced without a
// test.
NativeSharedLocalRecord NativeSharedDocumentEngine::recordPlace()
{
    NativeSharedLocalRecord record;
    record.documentId = options.documentId;
    record.lastSeq = recordSeq();
    record.revisionSeen = revisionSeen;
    // Rows covered by the snapshot needn't be remembered: with snapshotThrough 40, refused rows 38
    // and 41 leave just 41.
    for (const qint64 row : refusedRows) {
        if (row > snapshotThrough)
            record.refusedSeqs.append(row);
    }
    NativeAttributionRecord attributed;
    attributed.evidence = evidence.entries;
    std::optional<AutomergeHeads> seen = seenBefore;
    // Once opened, the document's present heads replace those seen before; if they can't be read,
    // the earlier ones are kept.
    if (openedAt) {
        if (auto now = doc->heads())
            seen = *now;
    }
    if (seen) {
        for (const AutomergeChangeHash& hash : *seen)
            attributed.seenHeads.append(hash.hex());
        // Sorting makes the stored list independent of the order in which the heads were returned.
        std::sort(attributed.seenHeads.begin(), attributed.seenHeads.end());
    }
    record.attribution = attributed;
    return record;
}

// Tries the cheap way first, a step appended to the stored record, and otherwise seals and writes
// the whole document. Failures after dirty is cleared set it again, so the work stays due.
QCoro::Task<void> NativeSharedDocumentEngine::saveRecord()
{
    if (isRemoved || frozen)
        co_return;
    // Both calls can empty held and unsent, which the record needs further down. They stand before
    // the dirty test so that waiting changes move on even when no record is due.
    co_await retryHeld();
    co_await sealUnsent();
    if (!readable || !dirty || recordUnmerged || frozen || !doc || !options.store)
        co_return;
    // A record is written only once every local change is sealed and stored.
    if (!unsent.isEmpty() || !held.isEmpty()) {
        // dirty is still true here, so the newly armed save takes up the same work.
        scheduleSave();
        co_return;
    }
    if (!recoverIfEnded())
        co_return;
    // What changed since the record goes after it as a step, while it can.
    auto stepping = saveStep();
    if (co_await stepping)
        co_return;
    // Dropped before the full write and set again after it succeeds, so after a failure no step is
    // built on a base that was not stored.
    recordSteps.reset();
    auto taken = takeRecordBytes();
    // If the host has ended, the document is rebuilt and the bytes are taken once more; a second
    // failure gives up.
    if (!taken && hostEnded() && rebuild())
        taken = takeRecordBytes();
    if (!taken)
        co_return;
    // Read together with the bytes, before any suspension, so they describe this record even if
    // the document moves on during sealing.
    const AutomergeHeads recordHeads = doc->heads().value_or(AutomergeHeads());
    const qsizetype tailSize = taken->tail.size();

    NativeSharedLocalRecord record = recordPlace();

    // Cleared before the waits and not after the write, so a change marked during them keeps its
    // mark for the next save.
    dirty = false;
    auto keyed = co_await sealingKey();
    if (!keyed || !*keyed || frozen) {
        dirty = true;
        co_return;
    }
    const NativeSharedDocumentKey key = **keyed;
    record.generation = key.generation;
    record.savedAt = nowMs();

    // The shown lines go with the record at the heads it holds, when they are the document's.
    std::optional<std::pair<ShownLines, AutomergeHeads>> shown;
    if (linesTrusted && !lines.uncached) {
        if (auto heads = doc->heads())
            shown.emplace(lines, *heads);
    }

    // Joining and sealing a whole document take a while: they run off the engine's thread, on copies.
    struct Sealed {
        QString snapshotCt;
        QString shownCt;
        QString recordHash;
    };
    auto seal = [parts = std::move(*taken), shown = std::move(shown), key, userId = options.userId,
                 documentId = options.documentId, sealSnapshot = options.sealSnapshot]() -> std::optional<Sealed> {
        const QByteArray bytes = parts.tail.isEmpty() ? parts.base : parts.base + parts.tail;
        auto sealed = sealSnapshot(bytes, key, userId, documentId);
        if (!sealed)
            return std::nullopt;
        // The hash is taken over the sealed bytes, not the plaintext, and later identifies the
        // record its steps belong to.
        Sealed done{E2EEBytes::base64URL(*sealed), {}, recordHashOf(*sealed)};
        // The lines are a saving of time only: a record goes without them rather than not at all.
        if (const auto kept = shown ? ShownLinesRecord::write(shown->first, shown->second) : std::nullopt) {
            if (auto sealedLines = sealSnapshot(*kept, key, userId, documentId))
                done.shownCt = E2EEBytes::base64URL(*sealedLines);
        }
        return done;
    };
    auto sealing = runInBackground(std::move(seal));
    const std::optional<Sealed> sealed = co_await sealing;
    if (!sealed || frozen) {
        dirty = true;
        co_return;
    }
    record.snapshotCt = sealed->snapshotCt;
    record.shownCt = sealed->shownCt;
    // A local shared_ptr keeps the store alive across the waits below.
    const std::shared_ptr<NativeSharedLocalStore> store = options.store;
    auto writing = store->save(std::move(record));
    const auto written = co_await writing;
    if (!written) {
        dirty = true;
        scheduleSave();
        co_return;
    }
    // The next saves append to it.
    if (!recordHeads.isEmpty())
        recordSteps =
            RecordSteps{sealed->recordHash, recordHeads, key.generation, tailSize, !sealed->shownCt.isEmpty()};
    // Comes after the successful write: until then the stored record may still need an older key.
    auto pruning = pruneKeys(store, options.documentId, key.generation);
    co_await pruning;
}

QCoro::Task<void> NativeSharedDocumentEngine::pruneKeys(std::shared_ptr<NativeSharedLocalStore> store,
                                                        QString documentId, qint64 sealedUnder)
{
    // The record's generation and the one before it stay: a batch sealed just before a rotation needs it.
    const qint64 keep = sealedUnder - 1;
    // After sealing under generation 5, keep is 4 and keys 1 to 3 may go. Under generation 2 keep
    // is 1, and generations start at 1, so nothing is older.
    if (keep < 2)
        co_return;
    auto reading = store->outbox(documentId);
    const auto outbox = co_await reading;
    // Without the outbox it is unknown which generations are still needed, so every key stays.
    if (!outbox)
        co_return;
    // A single older batch stops the pruning altogether: with keep at 4, an entry of generation 3
    // still needs its key to be opened before sending.
    for (const NativeSharedOutboxEntry& entry : *outbox) {
        if (entry.generation < keep)
            co_return;
    }
    auto forgetting = store->forgetKeysBefore(documentId, keep);
    co_await forgetting;
}
