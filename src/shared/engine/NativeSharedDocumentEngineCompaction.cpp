// Compaction of the change log into sealed snapshots: when it is due, the routine check, building and
// putting one snapshot, the rows it carries, and the repair of a snapshot nobody can open.

#include "shared/engine/NativeSharedDocumentEngine.h"

#include "crypto/E2EEBytes.h"
#include "platform/NativeScheduled.h"
#include "service/NativeSharedTransport.h"
#include "shared/engine/NativeCarriedRows.h"
#include "shared/engine/NativeSharedKeyring.h"
#include "shared/engine/NativeSharedSealing.h"
#include "shared/engine/NativeSharedStoreError.h"
#include "shared/engine/NativeSharedUpkeep.h"

namespace {

const NativeSharedSyncError* syncError(const NativeAnyError& error)
{
    return error.as<NativeSharedSyncError>();
}

// Only an error of kind refused is compared by its code. Any other error, including one that is
// not a sync error at all, gives false.
bool compactionRefusedWith(const NativeAnyError& error, NativeCollaborationCode code)
{
    const auto* sync = syncError(error);
    return sync && sync->kind() == NativeSharedSyncError::Kind::refused && sync->code() == code;
}

} // namespace

// Hops to the engine and then takes a turn in its queue, so a compaction never overlaps other
// queued work. The force flag skips the test of whether compaction is due and the retry delay, but
// none of the other conditions in compactionBlocked.
QCoro::Task<NativeCompactionResult> NativeSharedDocumentEngine::compactIfDue(bool force)
{
    std::function<QCoro::Task<NativeCompactionResult>()> body = [this, force]() -> QCoro::Task<NativeCompactionResult> {
        std::function<QCoro::Task<NativeCompactionResult>()> turn =
            [this, force]() -> QCoro::Task<NativeCompactionResult> { co_return co_await compactRoutinely(force); };
        auto queued = serialized<NativeCompactionResult>(std::move(turn));
        const NativeCompactionResult result = co_await std::move(queued);
        refreshStatus();
        co_return result;
    };
    auto onThread = onEngine<NativeCompactionResult>(std::move(body));
    co_return co_await std::move(onThread);
}

// At most one check waits at a time: while compactionTimer is set, further calls do nothing.
// Without a random source the delay is computed from 0.
void NativeSharedDocumentEngine::scheduleCompactionCheck()
{
    if (compactionTimer || closed || isRemoved || !readable || access() != NativeSharedAccess::Edit || !compactionDue())
        return;
    const double delay = NativeSharedUpkeep::compactionCheckDelay(options.random ? options.random() : 0);
    compactionTimer = after(delay, [](NativeSharedDocumentEngine& engine) { return engine.compactionCheckDue(); });
}

QCoro::Task<void> NativeSharedDocumentEngine::compactionCheckDue()
{
    std::function<QCoro::Task<void>()> turn = [this]() -> QCoro::Task<void> {
        // Cleared before the work starts, because compactRoutinely may schedule the next check,
        // and scheduleCompactionCheck returns early while a timer is still set.
        compactionTimer.reset();
        co_await compactRoutinely(false);
        refreshStatus();
    };
    auto queued = serial(std::move(turn));
    co_await std::move(queued);
}

bool NativeSharedDocumentEngine::compactionDue()
{
    return NativeSharedUpkeep::compactionDue({logCharacters, logCharacterTotal, refusedRows}, seq, snapshotThrough,
                                             options.compaction);
}

// True means compaction must not go ahead now. The cheap tests sit in a lambda because they have
// to run again after loadStored, which lets other work change the state they read.
QCoro::Task<bool> NativeSharedDocumentEngine::compactionBlocked(bool force)
{
    const auto heldBack = [this, force] {
        if (closed || frozen || isRemoved || !readable || opening)
            return true;
        if (pullHold)
            return true;
        // An offline hold does not block, so a compaction can be tried while uploads wait for the
        // network. Every other upload hold does.
        if (uploadHold && *uploadHold != NativeSharedSyncStatus::offline)
            return true;
        if (unsealable)
            return true;
        // The log position must have no gap behind it. With appliedBase 100 and seq 105,
        // appliedCount has to be 5; a count of 4 means a row was passed without being applied, and
        // a snapshot through 105 would claim a row it lacks.
        if (seq < serverSeq || seq - appliedBase != appliedCount || seq < snapshotThrough)
            return true;
        if (!force && compactionRetryAt > nowMs())
            return true;
        return !unsent.isEmpty() || !held.isEmpty();
    };
    if (heldBack())
        co_return true;
    if (storedUnread) {
        // If the load leaves storedUnread set, the contents of the outbox are still unknown, and
        // that counts as blocked.
        co_await loadStored();
        // Other work ran while the store answered.
        if (storedUnread || heldBack())
            co_return true;
    }
    // Only entries that can never be sent may wait in the outbox.
    const QList<QString> storedIds = stored.keys();
    // An empty outbox passes, since all_of is true for no elements. A single id outside unopenable
    // is enough to block.
    co_return !std::ranges::all_of(storedIds, [this](const QString& batchId) { return unopenable.contains(batchId); });
}

// Checks, pulls, checks again, then compacts what the pull brought up to date. Errors end here:
// they are turned into holds, delays and log entries, and the caller sees only skipped or stale.
QCoro::Task<NativeCompactionResult> NativeSharedDocumentEngine::compactRoutinely(bool force)
{
    if (co_await compactionBlocked(force) || (!force && !compactionDue()))
        co_return NativeCompactionResult::skipped;
    const Fallible<void> pulled = co_await pullPages();
    if (!pulled) {
        auto handling = compactionPullFailed(pulled.error());
        co_await std::move(handling);
        co_return NativeCompactionResult::skipped;
    }
    // This has to come before the second check, which refuses to go on while a pull hold is set.
    pullHold.reset();
    // The pull may have brought rows, edits or a newer snapshot, so both answers from before it
    // are out of date.
    if (co_await compactionBlocked(force) || (!force && !compactionDue()))
        co_return NativeCompactionResult::skipped;

    // The check above let held through only when empty, so this is true just when stored still has
    // entries, all of them listed as unopenable.
    const bool holdsUnlogged = !stored.isEmpty() || !held.isEmpty();
    auto compacting = compactNow(holdsUnlogged, std::nullopt, true);
    const Fallible<NativeCompactionResult> result = co_await std::move(compacting);
    if (!result) {
        auto handling = compactionFailed(result.error());
        co_await std::move(handling);
        co_return NativeCompactionResult::skipped;
    }
    switch (*result) {
    case NativeCompactionResult::compacted:
        // The delay starts from zero again, so the next failure is not punished for earlier ones.
        compactionRetryAt = 0;
        compactionRetryDelay = 0;
        co_return NativeCompactionResult::compacted;
    // The service refused the upload as stale. Catch up with another pull and leave the next
    // attempt to a scheduled check instead of retrying at once.
    case NativeCompactionResult::stale: {
        const Fallible<void> again = co_await pullPages();
        if (!again) {
            auto handling = compactionPullFailed(again.error());
            co_await std::move(handling);
            co_return NativeCompactionResult::stale;
        }
        pullHold.reset();
        scheduleCompactionCheck();
        co_return NativeCompactionResult::stale;
    }
    case NativeCompactionResult::skipped:
        break;
    }
    co_return NativeCompactionResult::skipped;
}

// Builds and uploads one snapshot, starting over from the top after a reload or a newer key. When
// mustHold is given, the document must contain that change. The routine flag decides whether
// trouble delays just the next compaction or puts a hold or delay on uploads. Errors are returned
// for the caller to sort out.
QCoro::Task<NativeSharedDocumentEngine::Fallible<NativeCompactionResult>>
NativeSharedDocumentEngine::compactNow(bool holdsUnlogged, std::optional<AutomergeChangeHash> mustHold, bool routine)
{
    using Result = NativeCompactionResult;
    const auto failedSeal = [this, routine] {
        if (routine)
            compactionBackOff();
        else
            backOff(0);
    };
    int rotations = 0;
    if (closed)
        co_return Result::skipped;
    for (;;) {
        // Steps after a reload or a newer key start here again.
        if (!readable || isRemoved || frozen || pullHold)
            co_return Result::skipped;
        // The claims are checked on every pass, whatever holdsUnlogged says; the flag only decides
        // whether a true answer ends the attempt.
        if (co_await forgetContradictedClaims() && !holdsUnlogged)
            co_return Result::skipped;
        if (revisionSeen < revisionKnown) {
            const Fallible<void> reloaded = co_await reloadSnapshot();
            if (!reloaded)
                co_return std::unexpected(reloaded.error());
            continue;
        }
        // With seq and snapshotThrough both at 40, a snapshot adds nothing and is skipped, unless
        // holdsUnlogged says the document has content outside the log. With seq at 39 it is
        // skipped either way.
        if (holdsUnlogged ? seq < snapshotThrough : seq <= snapshotThrough)
            co_return Result::skipped;
        if (mustHold) {
            // Drops from pending what the document already contains. A failed lookup counts as not
            // contained, so that change stays and stops the snapshot below.
            for (auto change = pending.begin(); change != pending.end();) {
                const auto found = doc->change(change.key());
                change = found && *found ? pending.erase(change) : std::next(change);
            }
            const auto held = doc->change(*mustHold);
            if (!pending.isEmpty() || !held || !*held) {
                tooLargeStuck(*mustHold);
                co_return Result::skipped;
            }
        }

        const Fallible<std::optional<NativeSharedDocumentKey>> sealing = co_await sealingKey();
        if (!sealing)
            co_return std::unexpected(sealing.error());
        if (!*sealing) {
            if (!routine)
                uploadHold = NativeSharedSyncStatus::waitingForKey;
            co_return Result::skipped;
        }
        const NativeSharedDocumentKey key = **sealing;
        // Waiting for the key may have let a close, a freeze or new edits in. A routine run gives
        // way to unsent edits; the other kind goes on.
        if (closed || frozen || (routine && !unsent.isEmpty()))
            co_return Result::skipped;
        if (co_await forgetContradictedClaims() && !holdsUnlogged)
            co_return Result::skipped;

        auto saving = doc->save();
        if (!saving)
            co_return std::unexpected(NativeAnyError(saving.error()));
        const QByteArray saved = *saving;
        if (saved.size() >= NativeSharedUpkeep::SealLimit) {
            log(NativeSharedProblem{NativeSharedProblem::Kind::snapshotTooLarge});
            if (routine)
                compactionBackOff();
            else
                uploadHold = NativeSharedSyncStatus::tooLarge;
            co_return Result::skipped;
        }
        // The position and revision are read with no suspension since the save, so they describe
        // exactly the saved bytes. Putting an await between them could make the snapshot claim
        // rows it does not hold.
        const qint64 through = seq;
        const qint64 base = revisionSeen;

        const std::optional<QByteArray> sealed = sealCheckedSnapshot(saved, key);
        if (!sealed) {
            failedSeal();
            co_return Result::skipped;
        }
        // Takes the fixed position, not seq, so the carried rows match the saved bytes even if seq
        // moves on during the wait.
        auto gathering = carriedRows(key, through);
        const Fallible<std::optional<QList<NativeCarriedBatch>>> carried = co_await std::move(gathering);
        if (!carried)
            co_return std::unexpected(carried.error());
        if (!*carried) {
            failedSeal();
            co_return Result::skipped;
        }

        NativeSharedSnapshotUpload upload{key.generation, through, base, holdsUnlogged, E2EEBytes::base64URL(*sealed),
                                          **carried};
        auto putting = options.transport->putSnapshot(options.documentId, std::move(upload));
        const auto put = co_await std::move(putting);
        if (put) {
            storedOwnSnapshot(through, base);
            // A stored snapshot settles only the tooLarge hold. Holds set for other reasons stay.
            if (uploadHold == NativeSharedSyncStatus::tooLarge)
                uploadHold.reset();
            dirty = true;
            scheduleSave();
            co_return Result::compacted;
        }
        if (compactionRefusedWith(put.error(), NativeCollaborationCode::snapshotStale))
            co_return Result::stale;
        // The key changed between sealing and upload. If generation 3 was refused and the keyring
        // now offers 4, the loop seals afresh with 4. Once MaxRotations is used up, the refusal is
        // returned as an error.
        if (compactionRefusedWith(put.error(), NativeCollaborationCode::keyRotated)
            && rotations < NativeSharedUpkeep::MaxRotations) {
            auto refreshing = options.keyring->refresh();
            const auto newest = co_await std::move(refreshing);
            if (!newest)
                co_return std::unexpected(newest.error());
            if (*newest && (*newest)->generation > key.generation) {
                serverGeneration = std::max(serverGeneration, (*newest)->generation);
                if (closed)
                    co_return Result::skipped;
                ++rotations;
                continue;
            }
            // The keyring has nothing newer, so sealing again would use the same refused
            // generation. Uploads wait for a key instead.
            uploadHold = NativeSharedSyncStatus::waitingForKey;
            co_return Result::skipped;
        }
        co_return std::unexpected(put.error());
    }
}

// Returns the sealed bytes only if opening them gives back the input byte for byte.
// selfCheckFailed reflects the latest attempt, so a later success clears it.
std::optional<QByteArray> NativeSharedDocumentEngine::sealCheckedSnapshot(const QByteArray& saved,
                                                                          const NativeSharedDocumentKey& key)
{
    const auto sealed = options.sealSnapshot(saved, key, options.userId, options.documentId);
    if (sealed) {
        // Read back exactly as a reader does before anyone is asked to rely on it.
        const auto opened = NativeSharedSealing::openSnapshot(*sealed, key, options.userId, options.documentId);
        if (opened && *opened == saved) {
            selfCheckFailed = false;
            return *sealed;
        }
    }
    selfCheckFailed = true;
    log(NativeSharedProblem{NativeSharedProblem::Kind::snapshotSelfCheckFailed});
    return std::nullopt;
}

// Collects the refused rows that the snapshot's position covers, so that they travel with it. With
// throughSeq 20, row 12 is carried, while row 30 stays in refusedRows for a later snapshot. An
// empty optional means the rows could not be gathered, and compactNow then gives up this attempt.
QCoro::Task<NativeSharedDocumentEngine::Fallible<std::optional<QList<NativeCarriedBatch>>>>
NativeSharedDocumentEngine::carriedRows(NativeSharedDocumentKey key, qint64 throughSeq)
{
    NativeSharedUpkeep::dropThrough(refusedRows, snapshotThrough);
    QList<qint64> wanted;
    for (const qint64 row : std::as_const(refusedRows)) {
        if (row <= throughSeq)
            wanted.append(row);
    }
    NativeCarriedRows::Parts parts{
        *options.transport,
        *options.keyring,
        options.documentId,
        options.userId,
        options.newBatchId,
        [this](const QByteArray& envelope, const NativeSharedDocumentKey& rowKey, const QString& authorId,
               qint64 generation) { return openRow(envelope, rowKey, authorId, generation); },
        [this](const NativeSharedProblem& problem) { log(problem); },
    };
    auto carrying = NativeCarriedRows::carry(std::move(parts), std::move(wanted), std::move(key), throughSeq);
    co_return co_await std::move(carrying);
}

// Replacing revision 7 sets revisionSeen to 8, so compactNow does not reload the engine's own
// snapshot. The maximums keep newer knowledge: if revisionKnown was already 9 it stays 9, and the
// reload still happens.
void NativeSharedDocumentEngine::storedOwnSnapshot(qint64 throughSeq, qint64 baseRevision)
{
    // The service numbers the snapshot it stored one above the revision it replaced.
    snapshotThrough = std::max(snapshotThrough, throughSeq);
    snapshotSeen = throughSeq;
    revisionSeen = baseRevision + 1;
    revisionKnown = std::max(revisionKnown, baseRevision + 1);
    serverSeq = std::max(serverSeq, throughSeq);
}

void NativeSharedDocumentEngine::compactionBackOff()
{
    compactionRetryDelay = NativeSharedUpkeep::compactionBackOff(compactionRetryDelay);
    // The delay is in seconds and the clock in milliseconds, so 2.5 becomes 2500.
    compactionRetryAt = nowMs() + qint64(compactionRetryDelay * 1000);
}

QCoro::Task<void> NativeSharedDocumentEngine::compactionPullFailed(NativeAnyError error)
{
    if (const Halt* halt = error.as<Halt>()) {
        // The hold makes compactionBlocked answer true for as long as it is set, even for a forced
        // run.
        pullHold = halt->status;
        compactionBackOff();
        co_return;
    }
    if (compactionRefusedWith(error, NativeCollaborationCode::notAMember)) {
        co_await removedFromScript();
        co_return;
    }
    // Sync, network and store errors only delay the next try; anything else is also logged.
    if (!syncError(error) && !error.as<NativeURLError>() && !error.as<NativeSharedStoreError>())
        log(NativeSharedProblem{NativeSharedProblem::Kind::compactionFailed});
    compactionBackOff();
}

// Sorts a failed compaction into a hold, a removal or a delay. Unlike a failed pull, a halt here
// sets no delay, since the pull hold alone stops further attempts.
QCoro::Task<void> NativeSharedDocumentEngine::compactionFailed(NativeAnyError error)
{
    using Kind = NativeSharedSyncError::Kind;
    if (const Halt* halt = error.as<Halt>()) {
        pullHold = halt->status;
        co_return;
    }
    if (compactionRefusedWith(error, NativeCollaborationCode::notAMember)) {
        co_await removedFromScript();
        co_return;
    }
    bool logged = true;
    if (const auto* sync = syncError(error)) {
        switch (sync->kind()) {
        case Kind::refused:
            // The hold blocks later compactions too, as it is not the offline one. The refusal is
            // still logged and delayed like the others.
            if (sync->code() == NativeCollaborationCode::scriptInTrash)
                uploadHold = NativeSharedSyncStatus::inTrash;
            break;
        case Kind::server:
            // A 503 passes quietly as a passing server fault, while a 404 is logged.
            logged = sync->status() < 500;
            break;
        case Kind::rateLimited:
        case Kind::offline:
        case Kind::updateRequired:
            logged = false;
            break;
        case Kind::collaborationOff:
        case Kind::signedOut:
        case Kind::invalidRequest:
        case Kind::tooLarge:
        case Kind::invalidResponse:
            break;
        }
    } else if (error.as<NativeURLError>()) {
        logged = false;
    }
    if (logged)
        log(NativeSharedProblem{NativeSharedProblem::Kind::compactionFailed});
    compactionBackOff();
}

// Logs a given change once, however often it gets stuck, but renews the hold and the delay each
// time.
void NativeSharedDocumentEngine::tooLargeStuck(const AutomergeChangeHash& hash)
{
    if (!stuckLogged.contains(hash)) {
        stuckLogged.insert(hash);
        log(NativeSharedProblem{NativeSharedProblem::Kind::tooLargeChangeStuck});
    }
    uploadHold = NativeSharedSyncStatus::tooLarge;
    backOff(0);
}

// The engine must have reached the row's position, because the repair is uploaded under that
// number: a row through 40 needs seq of at least 40. Once revisionSeen has reached the row's
// revision there is nothing left to repair.
bool NativeSharedDocumentEngine::mayRepair(const NativeSharedSnapshotRow& row) const
{
    return readable && !closed && !isRemoved && !frozen && access() == NativeSharedAccess::Edit && seq >= row.throughSeq
        && revisionSeen < row.snapshotRevision;
}

// Replaces a snapshot with one sealed from the local document. False means no repair was stored
// and is not an error; other failures are returned. Of the conditions in mayRepair, only closed
// and frozen are tested again here, after the wait for the key.
QCoro::Task<NativeSharedDocumentEngine::Fallible<bool>>
NativeSharedDocumentEngine::repairSnapshot(NativeSharedSnapshotRow row)
{
    if (!doc)
        co_return false;
    auto saving = doc->save();
    if (!saving)
        co_return std::unexpected(NativeAnyError(saving.error()));
    const QByteArray saved = *saving;
    if (saved.size() >= NativeSharedUpkeep::SealLimit)
        co_return false;
    const Fallible<std::optional<NativeSharedDocumentKey>> sealing = co_await sealingKey();
    if (!sealing)
        co_return std::unexpected(sealing.error());
    if (!*sealing || closed || frozen)
        co_return false;
    const std::optional<QByteArray> sealed = sealCheckedSnapshot(saved, **sealing);
    if (!sealed)
        co_return false;

    // Keeps the row's own position even when seq is further on, and names its revision as the one
    // replaced. The flag is true because the document may hold more than the log through that
    // position.
    NativeSharedSnapshotUpload upload{
        (*sealing)->generation, row.throughSeq, row.snapshotRevision, true, E2EEBytes::base64URL(*sealed), {}};
    auto putting = options.transport->putSnapshot(options.documentId, std::move(upload));
    const auto put = co_await std::move(putting);
    if (!put) {
        // Someone else's snapshot or a new key got in first. Unlike compactNow, this does not
        // loop.
        if (compactionRefusedWith(put.error(), NativeCollaborationCode::snapshotStale)
            || compactionRefusedWith(put.error(), NativeCollaborationCode::keyRotated))
            co_return false;
        co_return std::unexpected(put.error());
    }
    log(NativeSharedProblem{NativeSharedProblem::Kind::snapshotRepaired});
    storedOwnSnapshot(row.throughSeq, row.snapshotRevision);
    // Must follow storedOwnSnapshot, which moves snapshotThrough. After a repair through 40, with
    // nothing higher known, the position passed is 41.
    noteWaiting(saved, snapshotThrough + 1);
    dirty = true;
    scheduleSave();
    co_return true;
}
