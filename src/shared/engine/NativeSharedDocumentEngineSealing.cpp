// Sealing local changes into outbox batches ("shared-change" envelopes under the current document key),
// and opening the engine's own batches again before they are sent.

#include "shared/engine/NativeSharedDocumentEngine.h"

#include "crypto/E2EEBytes.h"
#include "crypto/E2EEEnvelope.h"
#include "crypto/E2EEPadding.h"
#include "crypto/shared/SharedEnvelopes.h"
#include "shared/engine/NativeSharedKeyring.h"
#include "shared/engine/NativeSharedSealing.h"

namespace {

using Reason = E2EEError::Reason;

// A change this large never fits in a sealed envelope, whose padded body is at most this size.
constexpr qsizetype UnsealableBytes = 12'566'528;
// A batch's envelope stays within this, so its base64url text is at most 2,097,152 characters.
constexpr qsizetype BatchEnvelopeLimit = 1'572'864;
// Passed to paddedLength each time envelopeSize measures a plaintext, so the cuts made in
// batches() depend on it.
constexpr qsizetype EnvelopeFloor = 256;

// Works out an envelope's size from the plaintext length alone, padded body plus overhead, so
// batches() can choose its cuts before anything is encrypted.
qsizetype envelopeSize(qsizetype plaintext)
{
    return E2EEPadding::paddedLength(plaintext, EnvelopeFloor) + E2EEEnvelope::Overhead;
}

// The reason chosen here decides how openEntry classifies the entry: Reason::kind ends as
// unopenable, while Reason::context, given for a generation of 0 for instance, ends as
// needsUpdate.
std::expected<void, E2EEError> sealable(qint64 generation)
{
    if (!SharedEnvelopes::isSharedKind(E2EEEnvelopeKind::sharedChange))
        return std::unexpected(E2EEError{Reason::kind, u"A shared-change envelope isn't one of a shared script's."_qs});
    if (generation < 1 || generation > SharedEnvelopes::MaxWhole)
        return std::unexpected(
            E2EEError{Reason::context, u"A shared script's key generation is a whole number, one or more."_qs});
    return {};
}

E2EEContext changeContext(const QString& userId, const QString& documentId, qint64 generation)
{
    return E2EEContext{E2EEEnvelopeKind::sharedChange, userId, documentId, generation, std::nullopt, std::nullopt};
}

// Drops any fraction of a millisecond: 1.5 seconds gives 1500, and 0.0004 gives 0.
qint64 milliseconds(double seconds)
{
    return qint64(seconds * 1000.0);
}

} // namespace

// The limit itself already counts as too large: 12,566,527 bytes pass and 12,566,528 do not. The
// test is for a single change; batches() handles the size of several together.
bool NativeSharedDocumentEngine::tooLargeToSeal(qsizetype changeBytes)
{
    return changeBytes >= UnsealableBytes;
}

// Has three outcomes: an error when a refresh fails, an empty optional when the keyring has no key
// to give, and otherwise a key. A held key that is recent enough costs no refresh.
QCoro::Task<NativeSharedDocumentEngine::Fallible<std::optional<NativeSharedDocumentKey>>>
NativeSharedDocumentEngine::sealingKey()
{
    std::optional<NativeSharedDocumentKey> key = options.keyring->heldCurrent();
    if (!key) {
        auto fetched = co_await options.keyring->refresh();
        if (!fetched)
            co_return std::unexpected(std::move(fetched.error()));
        key = std::move(*fetched);
        if (!key)
            co_return std::optional<NativeSharedDocumentKey>();
    }
    // With a held key of generation 3 and serverGeneration 4, the keyring is asked once more. If
    // it answers without a key, the one of generation 3 is returned, and a newer key isn't
    // compared again, so callers must take the generation from the key itself.
    if (key->generation < serverGeneration) {
        auto newer = co_await options.keyring->refresh();
        if (!newer)
            co_return std::unexpected(std::move(newer.error()));
        if (*newer)
            key = std::move(*newer);
    }
    co_return key;
}

// Gatekeeper for the delayed path into sealUnsent. Once a change is marked unsealable it stands at
// the front of what is left, so another attempt from here would move nothing.
QCoro::Task<void> NativeSharedDocumentEngine::sealIfDue()
{
    if (unsent.isEmpty() || unsealable)
        co_return;
    const qint64 now = nowMs();
    // Set by sealUnsent after it failed to get a key, so that the keyring isn't asked again before
    // the retry delay has passed.
    if (sealWaitUntil && *sealWaitUntil > now)
        co_return;
    if (!unsentSince)
        co_return;
    // With an uploadDelay of 2 seconds and unsentSince at 10,000, sealing starts from 12,000 on.
    // The delay lets neighbouring edits share a batch.
    if (now - *unsentSince >= milliseconds(options.uploadDelay))
        co_await sealUnsent();
}

// Moves changes from unsent to held, batch by batch: get a key, cut, seal, record, store. Removal
// or a freeze can happen during any co_await, which is why both flags are tested again after the
// waits before more state is touched.
QCoro::Task<void> NativeSharedDocumentEngine::sealUnsent(SealedFor sealedFor)
{
    if (unsent.isEmpty() || isRemoved || frozen)
        co_return;

    auto key = co_await sealingKey();
    if (!key) {
        // uploadFailed goes first because its back-off may lengthen retryDelay, which the seal
        // wait then uses. It may also find that the writer was removed, and then the cleared wait
        // must stay cleared.
        auto failing = uploadFailed(std::move(key.error()));
        co_await failing;
        if (!isRemoved)
            sealWaitUntil = nowMs() + milliseconds(retryDelay);
        co_return;
    }
    if (!*key) {
        // Having no key yet is a hold and not an error: nothing is logged, the changes stay in
        // unsent, and the retry delay grows as it does after a failure.
        if (!isRemoved && !frozen) {
            uploadHold = NativeSharedSyncStatus::waitingForKey;
            backOff(0);
            sealWaitUntil = nowMs() + milliseconds(retryDelay);
        }
        co_return;
    }
    if (isRemoved || frozen)
        co_return;
    sealWaitUntil.reset();
    const NativeSharedDocumentKey sealing = std::move(**key);

    // A change too large for any envelope stays unsent with everything after it; those before it go.
    const auto tooLarge = std::find_if(unsent.cbegin(), unsent.cend(),
                                       [](const QByteArray& change) { return tooLargeToSeal(change.size()); });
    if (tooLarge != unsent.cend()) {
        // Logged on the step from false to true, so repeated attempts over the same oversized
        // change add no further entries.
        if (!unsealable)
            log(NativeSharedProblem{NativeSharedProblem::Kind::changeTooLarge});
        unsealable = true;
    } else {
        unsealable = false;
    }
    // With an oversized change at index 2 this takes the first two; with none, the iterator is the
    // end and the whole list is taken. It is a copy, so changes appended during the waits below
    // don't disturb the loop.
    const QList<QByteArray> toSeal = unsent.mid(0, tooLarge - unsent.cbegin());
    // Must follow the assignment above, since unsealable is one of the two values durability is
    // computed from.
    updateDurability();

    for (const QList<QByteArray>& batch : batches(toSeal)) {
        QByteArray plaintext;
        qsizetype length = 0;
        for (const QByteArray& change : batch)
            length += change.size();
        plaintext.reserve(length);
        for (const QByteArray& change : batch)
            plaintext.append(change);

        auto envelope = NativeSharedSealing::sealChange(plaintext, sealing, options.userId, options.documentId);
        if (!envelope) {
            // The failed batch is still in unsent, because removal comes after a successful seal.
            // Batches sealed earlier in the loop stay in held.
            auto failing = uploadFailed(NativeAnyError(std::move(envelope.error())));
            co_await failing;
            co_return;
        }

        NativeSharedOutboxEntry entry;
        entry.documentId = options.documentId;
        entry.batchId = options.newBatchId();
        entry.generation = sealing.generation;
        entry.ct = E2EEBytes::base64URL(*envelope);
        // Keeps queue times strictly rising even when two batches share a millisecond or the clock
        // steps back: after 5000, a clock reading of 4990 gives 5001.
        entry.queuedAt = std::max(lastQueuedAt + 1, nowMs());
        lastQueuedAt = entry.queuedAt;

        // Changes appended while the store writes stand behind these, so none is lost or sealed twice.
        unsent.remove(0, batch.size());
        // No suspension lies between the removal above and this insert, so other code finds a
        // batch in unsent or in held. saveRecord relies on this when it tests both for emptiness.
        held.insert(entry.batchId, HeldEntry{entry, true});
        co_await keep(entry, sealedFor);
        if (isRemoved || frozen)
            co_return;
    }

    // Changes may remain here, either appended during the waits or kept back behind an oversized
    // one; the age of the unsent work then still counts.
    if (unsent.isEmpty())
        unsentSince.reset();
    if (uploadHold == NativeSharedSyncStatus::waitingForKey)
        uploadHold.reset();
}

// Fills batches greedily and keeps the order of changes: if A and B fit together but C would pass
// the limit, the result is {A, B}, {C}. An empty list gives no batches.
QList<QList<QByteArray>> NativeSharedDocumentEngine::batches(const QList<QByteArray>& changes)
{
    QList<QList<QByteArray>> cut;
    QList<QByteArray> current;
    qsizetype total = 0;
    for (const QByteArray& change : changes) {
        // The emptiness test lets a single change that exceeds the limit on its own form a batch,
        // and prevents an empty batch from being cut.
        if (!current.isEmpty() && envelopeSize(total + change.size()) > BatchEnvelopeLimit) {
            cut.append(std::move(current));
            current = {};
            total = 0;
        }
        current.append(change);
        total += change.size();
    }
    if (!current.isEmpty())
        cut.append(std::move(current));
    return cut;
}

// Covers failures that lie in the envelope itself. Reasons left out, such as flags and context,
// lead openEntry to needsUpdate; openEntry adds Reason::key to the unopenable ones itself.
bool NativeSharedDocumentEngine::isUnopenable(const E2EEError& error)
{
    return error.reason == Reason::authentication || error.reason == Reason::malformed || error.reason == Reason::kind;
}

// A failed key lookup is returned as an error, while each verdict about the entry is an
// OpenedEntry kind. The entry is taken by value so that it survives the suspension during the
// lookup.
QCoro::Task<NativeSharedDocumentEngine::Fallible<NativeSharedDocumentEngine::OpenedEntry>>
NativeSharedDocumentEngine::openEntry(NativeSharedOutboxEntry entry)
{
    auto key = co_await options.keyring->forGeneration(entry.generation);
    if (!key)
        co_return std::unexpected(std::move(key.error()));
    if (!*key)
        co_return OpenedEntry{OpenedEntry::Kind::noKey, {}};
    const std::optional<QByteArray> envelope = E2EEBytes::data(entry.ct);
    if (!envelope)
        co_return OpenedEntry{OpenedEntry::Kind::unopenable, {}};

    // Gathers the checks in one lambda so that every refusal passes through the same
    // classification below. The size and header checks come before decryption.
    const auto open = [&]() -> std::expected<QByteArray, E2EEError> {
        if (auto checked = sealable(entry.generation); !checked)
            return std::unexpected(checked.error());
        if (envelope->size() > SharedEnvelopes::EnvelopeLimit)
            return std::unexpected(
                E2EEError{Reason::malformed, u"The envelope is larger than any shared script's envelope can be."_qs});
        auto header = E2EEEnvelope::header(*envelope);
        if (!header)
            return std::unexpected(header.error());
        if (header->kind != E2EEEnvelopeKind::sharedChange)
            return std::unexpected(E2EEError{Reason::kind,
                                             u"Expected a shared-change envelope, but this one holds "_qs
                                                 + E2EEEnvelopeKinds::label(header->kind) + u"."_qs});
        // A difference in flags is not among the unopenable reasons, so such an entry ends as
        // needsUpdate and not as a broken one.
        if (header->flags != SharedEnvelopes::EnvelopeFlags)
            return std::unexpected(
                E2EEError{Reason::flags, u"A shared script's envelope is padded and not compressed."_qs});
        // The key and the context both follow the entry's own generation, which may be older than
        // the current one after a rotation.
        return E2EEEnvelope::open(*envelope, (*key)->key,
                                  changeContext(options.userId, options.documentId, entry.generation));
    };
    auto opened = open();
    if (opened)
        co_return OpenedEntry{OpenedEntry::Kind::opened, std::move(*opened)};
    if (isUnopenable(opened.error()) || opened.error().reason == Reason::key)
        co_return OpenedEntry{OpenedEntry::Kind::unopenable, {}};
    co_return OpenedEntry{OpenedEntry::Kind::needsUpdate, {}};
}
