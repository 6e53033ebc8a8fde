// Key rotation by this writer, re-sealing the outbox under a newer key, and splitting entries too large
// to post.

#include "shared/engine/NativeSharedDocumentEngine.h"

#include "crypto/E2EEBytes.h"
#include "crypto/shared/SharedEnvelopes.h"
#include "platform/Async.h"
#include "service/NativeSharedTransport.h"
#include "shared/engine/NativeSharedKeyring.h"
#include "shared/engine/NativeSharedSealing.h"
#include "shared/engine/NativeSharedUpkeep.h"

#include <QCoro/QCoroThread>
#include <QThread>

#include <algorithm>

namespace {

// Gives the error back when the service refused with a code, and null otherwise, so callers may
// dereference code() unchecked. The pointer reaches into the error passed in and must not outlive
// it.
const NativeSharedSyncError* refusal(const NativeAnyError& error)
{
    const auto* sync = error.as<NativeSharedSyncError>();
    return sync && sync->kind() == NativeSharedSyncError::Kind::refused && sync->code() ? sync : nullptr;
}

// Extra passes a rotation makes for contradicted claims, identity-key mismatches and stale rotations.
constexpr int MaxRotationPasses = 3;

} // namespace

// The refusals that rotateKey answers with refused rather than retryLater. Another code that
// reaches it asks the caller to try again.
const QSet<NativeCollaborationCode>& NativeSharedDocumentEngine::permanentRotationRefusals()
{
    static const QSet<NativeCollaborationCode> codes{NativeCollaborationCode::rotationNotRequired,
                                                     NativeCollaborationCode::roleNotAllowed,
                                                     NativeCollaborationCode::scriptInTrash};
    return codes;
}

// Runs rotateNow on the engine's thread as one turn of the serial queue, then turns its errors
// into a result the caller can act on. The lambdas hold prepare by reference; that works because
// this coroutine, which owns it, waits for them to end.
QCoro::Task<NativeRotationResult> NativeSharedDocumentEngine::rotateKey(NativeRotationPreparing prepare)
{
    std::function<QCoro::Task<NativeRotationResult>()> body = [this, &prepare]() -> QCoro::Task<NativeRotationResult> {
        if (closed)
            co_return NativeRotationResult::retryLater;
        // The turn returns nothing, so its result comes out through this variable. It is filled
        // once the awaited turn has run, and must not be read before.
        std::optional<Fallible<NativeRotationResult>> outcome;
        std::function<QCoro::Task<void>()> turn = [this, &outcome, &prepare]() -> QCoro::Task<void> {
            auto rotating = rotateNow(prepare);
            outcome.emplace(co_await std::move(rotating));
        };
        auto queued = serial(std::move(turn));
        co_await std::move(queued);
        refreshStatus();
        // This tests the Fallible inside the optional: it asks whether rotateNow ended without an
        // error, not whether the key was rotated. Its own refused, retryLater and alreadyRotated
        // leave here too.
        if (*outcome)
            co_return **outcome;

        const NativeAnyError& error = outcome->error();
        if (const auto* refused = refusal(error)) {
            if (*refused->code() == NativeCollaborationCode::notAMember) {
                co_await removedFromScript();
                refreshStatus();
                co_return NativeRotationResult::retryLater;
            }
            // Of these codes, the one for a script in the trash also holds uploads.
            if (permanentRotationRefusals().contains(*refused->code())) {
                if (*refused->code() == NativeCollaborationCode::scriptInTrash)
                    uploadHold = NativeSharedSyncStatus::inTrash;
                refreshStatus();
                co_return NativeRotationResult::refused;
            }
        }
        // Being offline is no failure worth a log entry. Whatever else gets this far is logged,
        // refusals with other codes included, and the caller is told to try later.
        const auto* sync = error.as<NativeSharedSyncError>();
        if (!sync || sync->kind() != NativeSharedSyncError::Kind::offline)
            log(NativeSharedProblem{NativeSharedProblem::Kind::rotationFailed});
        refreshStatus();
        co_return NativeRotationResult::retryLater;
    };
    auto onThread = onEngine<NativeRotationResult>(std::move(body));
    co_return co_await std::move(onThread);
}

// One pass sends local work, pulls, prepares the next key, seals a snapshot under it and posts the
// rotation. When claims are contradicted, or the service answers that a key mismatched or the
// rotation is stale, it starts over from the top, so that the next snapshot is made from the state
// of that moment.
QCoro::Task<NativeSharedDocumentEngine::Fallible<NativeRotationResult>>
NativeSharedDocumentEngine::rotateNow(NativeRotationPreparing prepare)
{
    // Shared by every reason to start over. With a limit of 3 the body runs at most four times:
    // three restarts take the count from 0 to 3, and the next reason to restart returns
    // retryLater.
    int passes = 0;
    // Kept from one pass to the next, so prepare is called again only after an identity key
    // mismatch has cleared it.
    std::optional<NativePreparedRotation> prepared;
    for (;;) {
        if (closed || isRemoved || frozen || !readable)
            co_return NativeRotationResult::retryLater;
        if (access() == NativeSharedAccess::Read)
            co_return NativeRotationResult::refused;

        // Everything local reaches the service first, so the snapshot stands for it.
        QList<HeldEntry> retries;
        // Copied out first, because keep is awaited below and held may change meanwhile.
        for (const HeldEntry& waiting : std::as_const(held)) {
            if (waiting.retry)
                retries.append(waiting);
        }
        // Oldest first, with the batch id settling ties: b and a queued at 100 and c at 90 are
        // retried as c, a, b.
        std::ranges::sort(retries, [](const HeldEntry& a, const HeldEntry& b) {
            return a.entry.queuedAt != b.entry.queuedAt ? a.entry.queuedAt < b.entry.queuedAt
                                                        : a.entry.batchId < b.entry.batchId;
        });
        for (const HeldEntry& waiting : retries) {
            // An earlier await may have taken this entry out of held. If it is still there, its
            // present value is read again below rather than the copy in retries.
            if (!held.contains(waiting.entry.batchId))
                continue;
            auto keeping = keep(held.value(waiting.entry.batchId).entry);
            co_await std::move(keeping);
        }
        co_await sealUnsent();
        co_await uploadAll(true);
        if (uploadHold == NativeSharedSyncStatus::inTrash)
            co_return NativeRotationResult::refused;

        co_await pullNow();
        if (pullHold || isRemoved)
            co_return NativeRotationResult::retryLater;
        // With revision 4 taken in and 5 known, the newer snapshot is loaded first. revisionSeen
        // is sent below as the base of the rotation, so it has to be current.
        if (revisionSeen < revisionKnown) {
            const Fallible<void> reloaded = co_await reloadSnapshot();
            if (!reloaded)
                co_return std::unexpected(reloaded.error());
        }

        // Forgetting a claim changes what this pass was built on, so it begins again with sending
        // and pulling.
        if (co_await forgetContradictedClaims()) {
            if (passes == MaxRotationPasses)
                co_return NativeRotationResult::retryLater;
            ++passes;
            continue;
        }

        const Fallible<std::optional<NativeSharedDocumentKey>> current = co_await sealingKey();
        if (!current)
            co_return std::unexpected(current.error());
        if (!*current)
            co_return NativeRotationResult::retryLater;
        const NativeSharedDocumentKey key = **current;

        if (!prepared) {
            // The new key is one generation past the current one: under generation 7, generation 8
            // is prepared.
            auto preparing = prepare(key.generation + 1, key);
            auto made = co_await std::move(preparing);
            // The preparation's fetches may end elsewhere; the document is touched on this thread only.
            if (QThread::currentThread() != m_thread)
                co_await QCoro::moveToThread(m_thread);
            if (!made)
                co_return std::unexpected(made.error());
            if (!*made)
                co_return NativeRotationResult::retryLater;
            prepared = std::move(**made);
        }
        // A preparation from an earlier pass can be overtaken. If generation 8 was prepared and
        // the pull or the keyring has since brought 8 as the current key, 9 is expected here, and
        // the rotation is reported as already done.
        if (prepared->key.generation != key.generation + 1)
            co_return NativeRotationResult::alreadyRotated;

        // The state was last checked before several awaits, during any of which the engine may
        // have been closed, frozen or removed from the script.
        if (closed || frozen || isRemoved)
            co_return NativeRotationResult::retryLater;
        co_await forgetContradictedClaims();
        if (!doc)
            co_return NativeRotationResult::retryLater;
        auto saving = doc->save();
        if (!saving)
            co_return std::unexpected(NativeAnyError(saving.error()));
        const QByteArray saved = *saving;
        // The limit itself is already too large. This ends in refused rather than retryLater,
        // since the same document would meet the same limit again.
        if (saved.size() >= NativeSharedUpkeep::SealLimit) {
            log(NativeSharedProblem{NativeSharedProblem::Kind::snapshotTooLarge});
            co_return NativeRotationResult::refused;
        }

        // Both are read with no await since doc->save(), so they describe exactly the saved bytes.
        // seq and revisionSeen may move on during the awaits below; reading them later could claim
        // rows that the snapshot lacks.
        const qint64 through = seq;
        const qint64 base = revisionSeen;
        // Runs in the background, hence the copies of all it uses. The envelope is opened again
        // and compared with the saved bytes before it may be posted, since others will have to
        // read the document from it. A failed seal, an envelope over the limit and a mismatch all
        // come back as nullopt.
        auto seal = [sealSnapshot = options.sealSnapshot, saved, newKey = prepared->key, userId = options.userId,
                     documentId = options.documentId]() -> std::optional<QByteArray> {
            auto sealed = sealSnapshot(saved, newKey, userId, documentId);
            if (!sealed || sealed->size() > SharedEnvelopes::EnvelopeLimit)
                return std::nullopt;
            auto opened = NativeSharedSealing::openSnapshot(*sealed, newKey, userId, documentId);
            if (!opened || *opened != saved)
                return std::nullopt;
            return *sealed;
        };
        auto sealing = runInBackground(std::move(seal));
        const std::optional<QByteArray> sealed = co_await std::move(sealing);
        if (!sealed) {
            selfCheckFailed = true;
            log(NativeSharedProblem{NativeSharedProblem::Kind::snapshotSelfCheckFailed});
            co_return NativeRotationResult::retryLater;
        }
        selfCheckFailed = false;

        if (closed || frozen || isRemoved)
            co_return NativeRotationResult::retryLater;
        auto gathering = carriedRows(prepared->key, through);
        const Fallible<std::optional<QList<NativeCarriedBatch>>> carried = co_await std::move(gathering);
        if (!carried)
            co_return std::unexpected(carried.error());
        // No error, but the rows to carry could not be gathered; nothing has been posted yet, so a
        // later attempt can start afresh.
        if (!*carried)
            co_return NativeRotationResult::retryLater;

        auto sealingMeta = prepared->metaCt();
        const auto metaCt = co_await std::move(sealingMeta);
        if (!metaCt)
            co_return std::unexpected(metaCt.error());
        NativeRotationUpload upload{prepared->key.generation,
                                    through,
                                    base,
                                    E2EEBytes::base64URL(*sealed),
                                    *metaCt,
                                    prepared->noteCt,
                                    prepared->wraps,
                                    prepared->pending,
                                    **carried};
        auto sending = options.transport->rotate(options.documentId, std::move(upload));
        const auto sent = co_await std::move(sending);
        if (!sent) {
            // Errors without a refusal code, such as being offline, go up to rotateKey unchanged.
            const auto* refused = refusal(sent.error());
            if (!refused)
                co_return std::unexpected(sent.error());
            const NativeCollaborationCode code = *refused->code();
            // Another rotation got in first. The refresh serves to raise serverGeneration; if it
            // fails, the answer is still alreadyRotated.
            if (code == NativeCollaborationCode::keyRotated) {
                auto refreshing = options.keyring->refresh();
                const auto newest = co_await std::move(refreshing);
                if (newest && *newest)
                    serverGeneration = std::max(serverGeneration, (*newest)->generation);
                co_return NativeRotationResult::alreadyRotated;
            }
            if (code == NativeCollaborationCode::identityKeyMismatch
                || code == NativeCollaborationCode::rotationStale) {
                // A mismatch means the preparation itself has to be made again. A stale rotation
                // keeps it, and the next pass merely pulls, saves and seals anew.
                if (code == NativeCollaborationCode::identityKeyMismatch)
                    prepared.reset();
                if (passes == MaxRotationPasses)
                    co_return NativeRotationResult::retryLater;
                ++passes;
                continue;
            }
            co_return std::unexpected(sent.error());
        }

        // From here on the service has accepted the rotation, so its effects are noted before the
        // new key is fetched, which may still fail.
        storedOwnSnapshot(through, base);
        serverGeneration = std::max(serverGeneration, prepared->key.generation);
        // Takes the generation being left, not the new one: rotate asks the keyring for something
        // newer than it.
        auto adopting = rotate(key.generation);
        const Fallible<bool> adopted = co_await std::move(adopting);
        if (!adopted)
            co_return std::unexpected(adopted.error());
        // False means the keyring did not show a newer key yet, and rotate has set the
        // waitingForKey hold. It is lifted here, and the result is still rotated.
        if (!*adopted)
            uploadHold.reset();
        dirty = true;
        scheduleSave();
        co_return NativeRotationResult::rotated;
    }
}

// Moves this writer to the keyring's newest key and seals the older outbox entries again under it.
// Returns false, with uploads held, when the keyring has no key past the given generation; an
// equal one does not count.
QCoro::Task<NativeSharedDocumentEngine::Fallible<bool>> NativeSharedDocumentEngine::rotate(qint64 generation)
{
    auto refreshing = options.keyring->refresh();
    const auto refreshed = co_await std::move(refreshing);
    if (!refreshed)
        co_return std::unexpected(refreshed.error());
    if (!*refreshed || (*refreshed)->generation <= generation) {
        uploadHold = NativeSharedSyncStatus::waitingForKey;
        co_return false;
    }
    const NativeSharedDocumentKey key = **refreshed;
    serverGeneration = std::max(serverGeneration, key.generation);

    // Same batch ids and places in the queue: only the generation and the sealed text change.
    const QList<NativeSharedOutboxEntry> entries = co_await queued();
    // With a new key of generation 8, an entry of 7 is sealed again and one of 8 is passed over. A
    // run that stops at an error part-way can therefore be repeated without redoing the entries it
    // replaced.
    for (const NativeSharedOutboxEntry& entry : entries) {
        if (entry.generation >= key.generation)
            continue;
        auto opening = openEntry(entry);
        const Fallible<OpenedEntry> opened = co_await std::move(opening);
        if (!opened)
            co_return std::unexpected(opened.error());
        // An entry that did not open has no plaintext to seal, so it stays under its old
        // generation.
        if (opened->kind != OpenedEntry::Kind::opened)
            continue;
        const auto sealed = NativeSharedSealing::sealChange(opened->plaintext, key, options.userId, options.documentId);
        if (!sealed)
            co_return std::unexpected(NativeAnyError(sealed.error()));
        NativeSharedOutboxEntry resealed = entry;
        resealed.generation = key.generation;
        resealed.ct = E2EEBytes::base64URL(*sealed);
        replace(resealed);
    }
    dirty = true;
    co_await saveRecord();
    co_return true;
}

// Replaces one outbox entry by several smaller ones, sealed under the entry's own generation
// rather than the newest. Without that key uploads are held and the entry stays whole, yet the
// call reports success; an error from the keyring or from sealing leaves the parent in place too.
QCoro::Task<NativeSharedDocumentEngine::Fallible<void>> NativeSharedDocumentEngine::split(NativeSharedOutboxEntry entry,
                                                                                          QList<QByteArray> changes)
{
    auto fetching = options.keyring->forGeneration(entry.generation);
    const auto key = co_await std::move(fetching);
    if (!key)
        co_return std::unexpected(key.error());
    if (!*key) {
        uploadHold = NativeSharedSyncStatus::waitingForKey;
        co_return Fallible<void>();
    }

    // Each group becomes one part, its changes joined in order. The count is fixed before the loop
    // because it goes into every part.
    const QList<QList<QByteArray>> groups = batches(changes);
    const qint64 count = groups.size();
    bool allKept = true;
    for (qint64 index = 0; index < count; ++index) {
        const QByteArray plaintext = groups[index].join();
        const auto sealed = NativeSharedSealing::sealChange(plaintext, **key, options.userId, options.documentId);
        if (!sealed)
            co_return std::unexpected(NativeAnyError(sealed.error()));
        const NativeSharedOutboxEntry part =
            NativeSharedUpkeep::partOf(entry, index, count, E2EEBytes::base64URL(*sealed));
        // A part held from an earlier split is left to the retries of held entries.
        if (held.contains(part.batchId)) {
            allKept = false;
            continue;
        }
        // Put into held before keep is awaited, so the part is on record as unsaved and due for a
        // retry. If it is still there afterwards, it was not stored, and the parent has to stay.
        held.insert(part.batchId, HeldEntry{part, true});
        auto keeping = keep(part);
        co_await std::move(keeping);
        if (held.contains(part.batchId))
            allKept = false;
    }
    // The parent goes only once every part is in the store.
    if (allKept) {
        auto forgetting = forget(entry.batchId);
        co_await std::move(forgetting);
    }
    co_return Fallible<void>();
}

QString NativeSharedDocumentEngine::partBatchId(const QString& parent, qint64 index, qint64 count)
{
    return NativeSharedUpkeep::partBatchId(parent, index, count);
}
