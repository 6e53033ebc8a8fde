// The ordered upload of the outbox: the timer handlers, the upload pass and what follows a post.

#include "shared/engine/NativeSharedDocumentEngine.h"

#include "platform/NativeScheduled.h"
#include "service/NativeSharedTransport.h"
#include "shared/engine/NativeSharedUpkeep.h"
#include "shared/model/SharedAutomergeChunks.h"

namespace {

// An error of another type gives a null pointer and answers false, so it takes the general failure
// path instead of the key rotation.
bool uploadRefusedWith(const NativeAnyError& error, NativeCollaborationCode code)
{
    const auto* sync = error.as<NativeSharedSyncError>();
    return sync && sync->kind() == NativeSharedSyncError::Kind::refused && sync->code() == code;
}

bool isTooLarge(const NativeAnyError& error)
{
    const auto* sync = error.as<NativeSharedSyncError>();
    return sync && sync->kind() == NativeSharedSyncError::Kind::tooLarge;
}

} // namespace

QCoro::Task<void> NativeSharedDocumentEngine::sendDue()
{
    // The whole handler runs as one serial turn, so its steps aren't interleaved with other work
    // that goes through serial.
    co_await serial([this]() -> QCoro::Task<void> {
        sealTimer.reset();
        // Read before anything suspends, so the choice reflects the moment the timer ran. With
        // sealWaitUntil at 5000 and the clock at 4800, sealing is left out below, but batches
        // already sealed are still offered for upload.
        const bool waitInForce = sealWaitUntil && *sealWaitUntil > nowMs();
        if (closed || isRemoved)
            co_return;
        co_await retryHeld();
        if (!waitInForce)
            co_await sealUnsent(uploadsNow() ? SealedFor::passNow : SealedFor::laterPass);
        co_await uploadIfDue();
        refreshStatus();
    });
}

QCoro::Task<void> NativeSharedDocumentEngine::retryDue(qint64 generation)
{
    co_await serial([this, generation]() -> QCoro::Task<void> {
        // A newer timer or a cancellation has replaced this one.
        if (generation != retryGeneration)
            co_return;
        // Cleared before the work below, because uploadsNow answers false while retryTimer is set:
        // sealing would then be done for a later pass and uploadIfDue would return at once.
        retryTimer.reset();
        if (closed || isRemoved)
            co_return;
        // The wish to pull is taken back even when the document isn't readable; in that case no
        // pull is made here.
        if (std::exchange(pullRetryWanted, false) && readable)
            co_await pullNow();
        co_await retryHeld();
        co_await sealUnsent(uploadsNow() ? SealedFor::passNow : SealedFor::laterPass);
        co_await uploadIfDue();
        refreshStatus();
    });
}

// A pending retry timer counts as a no, whatever its reason. uploadAll itself is less strict: it
// holds back only while sendNotBeforeMs is still ahead, so a direct call can go out during an
// ordinary retry wait.
bool NativeSharedDocumentEngine::uploadsNow() const
{
    return readable && !isRemoved && !closed && !retryTimer;
}

QCoro::Task<void> NativeSharedDocumentEngine::uploadIfDue()
{
    if (!uploadsNow())
        co_return;
    if (held.isEmpty() && stored.isEmpty())
        co_return;
    co_await uploadAll(false);
}

QCoro::Task<void> NativeSharedDocumentEngine::uploadAll(bool)
{
    // A back-off holds every pass, a flush's too, until the service's wait is over.
    if (retryTimer && sendNotBeforeMs > nowMs())
        co_return;
    // A row taken in beside a pass leaves the outbox to that pass, which sends whatever is queued.
    if (uploading)
        co_return;
    // Set with no suspension since the check above, so two passes can't both get through. The
    // guard below clears it on each way out of the coroutine, of which there are many.
    uploading = true;
    struct Uploading {
        bool& flag;
        ~Uploading() { flag = false; }
    } passing{uploading};

    // Batches already dealt with in this pass. One that is still in the outbox after its turn
    // isn't picked again, which keeps the loop from circling on it.
    QSet<QString> tried;
    int rotations = 0;
    bool sentAny = false;
    const auto notTried = [&tried](const NativeSharedOutboxEntry& entry) { return !tried.contains(entry.batchId); };
    for (;;) {
        if (isRemoved || frozen)
            co_return;
        if (closed) {
            co_await pullAfterSending(sentAny);
            co_return;
        }
        // Sealing comes before the choice, so a batch it adds to the outbox can go out in this
        // same pass.
        co_await sealIfDue();

        const std::optional<NativeSharedOutboxEntry> next = co_await nextQueued(notTried);
        if (!next) {
            // With changes still unsealed the hold and the delay stay as they were; only when
            // nothing waits in either place does the back-off start again from zero.
            if (unsent.isEmpty()) {
                uploadHold.reset();
                retryDelay = 0;
            }
            co_await pullAfterSending(sentAny);
            co_return;
        }
        const NativeSharedOutboxEntry entry = *next;

        auto opening = openEntry(entry);
        const Fallible<OpenedEntry> opened = co_await std::move(opening);
        if (!opened) {
            auto failing = uploadFailed(opened.error());
            co_await std::move(failing);
            co_await pullAfterSending(sentAny);
            co_return;
        }
        switch (opened->kind) {
        // A missing update or key ends the pass with the entry still queued, so later batches
        // don't overtake it. An unopenable entry is passed over instead.
        case OpenedEntry::Kind::needsUpdate:
            uploadHold = NativeSharedSyncStatus::needsUpdate;
            co_await pullAfterSending(sentAny);
            co_return;
        case OpenedEntry::Kind::noKey:
            uploadHold = NativeSharedSyncStatus::waitingForKey;
            co_await pullAfterSending(sentAny);
            co_return;
        case OpenedEntry::Kind::unopenable:
            // This path doesn't touch `tried`, so moving on depends on nextQueued finding the id
            // in `unopenable`.
            markUnopenable(entry.batchId);
            log(NativeSharedProblem{NativeSharedProblem::Kind::outboxEntryUnopenable});
            if (isRemoved || frozen)
                co_return;
            if (closed) {
                co_await pullAfterSending(sentAny);
                co_return;
            }
            continue;
        case OpenedEntry::Kind::opened:
            break;
        }
        const QByteArray plaintext = opened->plaintext;

        // Measured in UTF-8 bytes, and a text of exactly PostLimit is still posted. A larger one
        // is carried another way without a request; the service can also answer that a posted one
        // is too large, which is handled further down.
        if (entry.ct.toUtf8().size() > NativeSharedUpkeep::PostLimit) {
            auto carrying = carryTooLarge(entry, plaintext, tried, sentAny);
            if (co_await std::move(carrying))
                continue;
            co_return;
        }

        // Taken before the marking and the post, so the sentAt that markSent records is when
        // sending began, not when the answer came.
        const qint64 startedAt = nowMs();
        // Marked before the request leaves, so an attempt whose answer never arrives is on record
        // too. Marking suspends, hence the new look at the flags; a close at this point doesn't
        // stop the post.
        if (!entry.attempted) {
            auto marking = markAttempted(entry.batchId);
            co_await std::move(marking);
            if (isRemoved || frozen)
                co_return;
        }
        auto posting = options.transport->postChange(
            options.documentId, NativeSharedChangeUpload{entry.batchId, entry.generation, entry.ct});
        // Rows other writers' batches bring may come in while this one is on its way.
        const auto posted = co_await turns.aside(std::move(posting));
        if (posted) {
            // A duplicate answer names the place the batch already has: the same success.
            serverSeq = std::max(serverSeq, posted->seq);
            selfCheckFailed = false;
            tried.insert(entry.batchId);
            markSent(plaintext, entry.batchId, startedAt);
            auto forgetting = forget(entry.batchId, true);
            co_await std::move(forgetting);
            uploadHold.reset();
            retryDelay = 0;
            if (isRemoved)
                co_return;
            sentAny = true;
            if (frozen)
                co_return;
            if (closed) {
                co_await pullAfterSending(sentAny);
                co_return;
            }
            continue;
        }

        const NativeAnyError error = posted.error();
        // The batch isn't added to `tried`, so after a successful rotation the next round can take
        // it again. Once MaxRotations is reached in a pass, the same refusal falls through to
        // uploadFailed, which ends the loop.
        if (uploadRefusedWith(error, NativeCollaborationCode::keyRotated)
            && rotations < NativeSharedUpkeep::MaxRotations) {
            auto rotating = rotate(entry.generation);
            const Fallible<bool> rotated = co_await std::move(rotating);
            if (!rotated) {
                auto failing = uploadFailed(rotated.error());
                co_await std::move(failing);
                co_await pullAfterSending(sentAny);
                co_return;
            }
            if (!*rotated) {
                co_await pullAfterSending(sentAny);
                co_return;
            }
            if (isRemoved)
                co_return;
            ++rotations;
            if (frozen)
                co_return;
            if (closed) {
                co_await pullAfterSending(sentAny);
                co_return;
            }
            continue;
        }
        if (isTooLarge(error)) {
            auto carrying = carryTooLarge(entry, plaintext, tried, sentAny);
            if (co_await std::move(carrying))
                continue;
            co_return;
        }
        auto failing = uploadFailed(error);
        co_await std::move(failing);
        co_await pullAfterSending(sentAny);
        co_return;
    }
}

// Returns true when the caller's loop should go on, and false when the pass is over with any
// closing pull already made. `tried` and `sentAny` refer to the caller's locals, which live on
// because the caller awaits this task.
QCoro::Task<bool> NativeSharedDocumentEngine::carryTooLarge(NativeSharedOutboxEntry entry, QByteArray plaintext,
                                                            QSet<QString>& tried, bool& sentAny)
{
    // Ends the pass: pulls when something went out, as every end of a pass does.
    const auto stop = [this, &sentAny]() -> QCoro::Task<bool> {
        co_await pullAfterSending(sentAny);
        co_return false;
    };
    // After a step that changed the outbox: go on unless the engine stopped meanwhile.
    const auto goOn = [this, &sentAny]() -> QCoro::Task<bool> {
        if (isRemoved || frozen)
            co_return false;
        if (closed) {
            co_await pullAfterSending(sentAny);
            co_return false;
        }
        co_return true;
    };

    tried.insert(entry.batchId);
    const std::optional<QList<QByteArray>> changes = SharedAutomerge::changeBytes(plaintext);
    // A batch of three changes is split and the loop goes on with the outbox; a batch of one can't
    // be split and needs the snapshot below. Bytes that changeBytes can't read also go on to the
    // chunk check, which may give the entry up.
    if (changes && changes->size() >= 2) {
        auto splitting = split(entry, *changes);
        const Fallible<void> split = co_await std::move(splitting);
        if (!split) {
            auto failing = uploadFailed(split.error());
            co_await std::move(failing);
            co_return co_await stop();
        }
        co_return co_await goOn();
    }

    const auto chunks = SharedAutomerge::chunks(plaintext);
    if (!chunks || chunks->isEmpty()) {
        markUnopenable(entry.batchId);
        log(NativeSharedProblem{NativeSharedProblem::Kind::outboxEntryUnopenable});
        co_return co_await stop();
    }
    const AutomergeChangeHash last = chunks->last().hash;

    // One change alone is too large to post: a snapshot that holds it carries it.
    for (int attempt = 0; attempt < NativeSharedUpkeep::MaxCarryAttempts; ++attempt) {
        const Fallible<void> pulled = co_await pullPages();
        if (!pulled) {
            auto failing = uploadFailed(pulled.error());
            co_await std::move(failing);
            co_return co_await stop();
        }
        pullHold.reset();
        integrate(plaintext);
        auto compacting = compactNow(true, last, false);
        const Fallible<NativeCompactionResult> result = co_await std::move(compacting);
        if (!result) {
            auto failing = uploadFailed(result.error());
            co_await std::move(failing);
            co_return co_await stop();
        }
        switch (*result) {
        case NativeCompactionResult::compacted: {
            // The snapshot now holds the change, so the entry can leave the outbox; forgetting it
            // any earlier could lose the change if compaction failed.
            auto forgetting = forget(entry.batchId);
            co_await std::move(forgetting);
            if (isRemoved)
                co_return false;
            // goOn captured this by reference, so it sees the new value and pulls if the engine
            // has closed.
            sentAny = true;
            co_return co_await goOn();
        }
        case NativeCompactionResult::skipped:
            co_return co_await stop();
        case NativeCompactionResult::stale:
            break;
        }
    }
    // When every attempt was stale, the batch is treated as if the service were out of reach, and
    // it stays in the outbox.
    auto failing = uploadFailed(NativeAnyError(NativeSharedSyncError::offline()));
    co_await std::move(failing);
    co_return co_await stop();
}

// Picks the oldest entry, with the batch id settling ties: entries (100, b), (100, a) and (90, c)
// come out as c, a, b. The result is a copy, so the caller can use it across suspensions while
// `held` and `stored` change.
QCoro::Task<std::optional<NativeSharedOutboxEntry>>
NativeSharedDocumentEngine::nextQueued(std::function<bool(const NativeSharedOutboxEntry&)> accepts)
{
    if (storedUnread)
        co_await loadStored();
    std::optional<NativeSharedOutboxEntry> best;
    const auto consider = [&](const NativeSharedOutboxEntry& entry) {
        if (unopenable.contains(entry.batchId) || !accepts(entry))
            return;
        if (!best || entry.queuedAt < best->queuedAt
            || (entry.queuedAt == best->queuedAt && entry.batchId < best->batchId))
            best = entry;
    };
    for (const HeldEntry& waiting : std::as_const(held))
        consider(waiting.entry);
    for (auto kept = stored.cbegin(); kept != stored.cend(); ++kept) {
        // The held version of an entry wins.
        if (!held.contains(kept.key()))
            consider(kept.value());
    }
    co_return best;
}

// Looks only at what is in memory; unlike nextQueued, it doesn't load stored entries first.
bool NativeSharedDocumentEngine::anySendable()
{
    const auto sendable = [this](const QString& batchId) { return !unopenable.contains(batchId); };
    const QList<QString> heldIds = held.keys();
    const QList<QString> storedIds = stored.keys();
    return std::ranges::any_of(heldIds, sendable) || std::ranges::any_of(storedIds, sendable);
}

QCoro::Task<void> NativeSharedDocumentEngine::reachedServer()
{
    // The service answered: an offline wait need not run out, unless it asked for the wait itself.
    if (uploadHold == NativeSharedSyncStatus::offline && retryTimer && sendNotBeforeMs <= nowMs()) {
        // The wait has to be cancelled before uploadIfDue, which does nothing while a retry timer
        // is pending.
        cancelRetry();
        retryDelay = 0;
    }
    co_await uploadIfDue();
}

QCoro::Task<void> NativeSharedDocumentEngine::pullAfterSending(bool sentAny)
{
    // Pulls only if this pass sent something and the service is ahead: with seq 12 and serverSeq
    // 15 it pulls, with both at 15 it doesn't.
    if (!sentAny || isRemoved || seq >= serverSeq)
        co_return;
    const Fallible<void> pulled = co_await pullPages(true);
    if (pulled) {
        pullHold.reset();
        scheduleCompactionCheck();
        co_return;
    }
    auto handling = failed(pulled.error());
    const Fallible<void> handled = co_await std::move(handling);
    if (!handled) {
        log(NativeSharedProblem{NativeSharedProblem::Kind::uploadFailed});
        // Recorded as a pull hold, not an upload hold, because the batches themselves did go out.
        pullHold = NativeSharedSyncStatus::offline;
    }
}

void NativeSharedDocumentEngine::markSent(const QByteArray& plaintext, const QString& batchId, qint64 startedAt)
{
    const auto hashes = SharedAutomerge::changes(plaintext);
    for (LocalWork& work : localWork) {
        // Work counts as carried by its batch id or by its change hash, so work noted under
        // another batch id is found too. If the hashes can't be read, only the id decides.
        const bool carried = work.batchId == batchId || (hashes && work.hash && hashes->contains(*work.hash));
        if (carried)
            work.sentAt = startedAt;
    }
}
