/*
 * Builds the new document key and everything that has to go out with it, then hands the result to
 * the engine. rotate joins scriptOf's reads and preparing's closure and passes them to the
 * engine's rotateKey, which calls back with the next generation and the current key. From there
 * prepare reads the membership record, fetches the member list, has the wraps decided, makes the
 * key, seals it, and seals a note under the old key. An empty result means there is nothing to
 * rotate, while an error means the preparation failed. Sealing the shared meta is left to a
 * closure the engine can run later.
 */
#include "shared_keys/NativeKeyRotation.h"

#include "shared_keys/NativeIdentityKeyPair.h"
#include "shared_keys/NativeKeyDirectory.h"
#include "shared_keys/NativeWrapFulfiller.h"

#include "crypto/E2EEBytes.h"
#include "crypto/E2EEContext.h"
#include "crypto/E2EEEnvelope.h"
#include "crypto/E2EEKey.h"
#include "crypto/E2EERandom.h"
#include "crypto/E2EEX25519.h"
#include "model/QuirewellStats.h"
#include "model/ScreenplayElement.h"
#include "platform/TextNormalization.h"
#include "service/NativePendingWraps.h"
#include "service/NativeSharedSyncError.h"
#include "shared/engine/NativeSharedDocumentEngine.h"
#include "shared/model/NativeSharedMembershipMap.h"

#include <QCoro/QCoroThread>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <cstring>

using namespace Qt::StringLiterals;

namespace NativeKeyRotation {

namespace {

using Preparation = std::expected<std::optional<NativePreparedRotation>, NativeAnyError>;

const QString generationMessage = u"A shared script's key generation is a whole number, one or more."_s;

// The bounds are inclusive: 0 is refused and 1 passes. It runs right before a sealing context is
// built, for the new generation in sealMeta and for the old one in prepare.
bool wholeGeneration(qint64 generation)
{
    return generation >= 1 && generation <= SharedEnvelopes::MaxWhole;
}

std::unexpected<NativeAnyError> failure(E2EEError::Reason reason, const QString& message)
{
    return std::unexpected(NativeAnyError(E2EEError{reason, message}));
}

// Zeroes the key maker's bytes however the preparation ends, in place: every holder of them sees zeros.
struct Wiped {
    // A reference, so the array must outlive the guard. prepare declares the array first, and
    // locals are destroyed in reverse order.
    QByteArray& bytes;
    ~Wiped()
    {
        // An array over literal or raw data has no block of its own and may be read-only, so it is
        // skipped. The const_cast matters too: data() would detach a shared array and zero just
        // the new copy.
        if (bytes.data_ptr().isMutable())
            std::memset(const_cast<char*>(bytes.constData()), 0, size_t(bytes.size()));
    }
};

// Reads the meta afresh when it is called, so a title changed since the preparation is sealed as
// it stands then. The arguments are taken by value because the coroutine uses them after it has
// suspended.
QCoro::Task<std::expected<QString, NativeAnyError>> sealMeta(Script script, E2EEKey key, QString userId,
                                                             QString documentId, qint64 generation)
{
    auto reading = script.meta();
    const auto meta = co_await reading;
    if (!meta)
        co_return std::unexpected(meta.error());
    // prepare treats an unreadable script as nothing to rotate, but the result here has no empty
    // form, so the same case becomes an error.
    if (!*meta)
        co_return std::unexpected(NativeAnyError(NativeSharedSyncError::invalidResponse()));
    const auto plaintext = SharedEnvelopes::metaPlaintext(**meta);
    if (!plaintext)
        co_return std::unexpected(NativeAnyError(plaintext.error()));
    if (!wholeGeneration(generation))
        co_return failure(E2EEError::Reason::context, generationMessage);
    const E2EEContext context{E2EEEnvelopeKind::sharedMeta, userId, documentId, generation, std::nullopt, std::nullopt};
    const auto sealed = E2EEEnvelope::seal(*plaintext, key, context, false, true);
    if (!sealed)
        co_return std::unexpected(NativeAnyError(sealed.error()));
    co_return E2EEBytes::base64URL(*sealed);
}

// The steps run from those that can end early without a key to those that need one: no record
// means no member fetch, and a failed fetch means no key is made. Any failure after that drops the
// whole preparation, so the engine never gets a partial set of wraps.
QCoro::Task<Preparation> prepare(Script script, QString documentId, QString userId,
                                 std::shared_ptr<const NativeIdentityKeyPair> identity,
                                 std::shared_ptr<NativeKeyDirectory> directory, MembersFetch members,
                                 std::shared_ptr<NativeSharedLocalStore> inviteSeals, KeyMaker createKey,
                                 qint64 generation, NativeSharedDocumentKey current)
{
    // The fetches below may end on another thread; the rest of the preparation goes on on the caller's.
    QThread* const caller = QThread::currentThread();
    auto readingRecord = script.membership();
    const auto record = co_await readingRecord;
    if (!record)
        co_return std::unexpected(record.error());
    if (!*record)
        co_return std::optional<NativePreparedRotation>();

    auto fetching = members();
    const auto listed = co_await fetching;
    if (QThread::currentThread() != caller)
        co_await QCoro::moveToThread(caller);
    if (!listed)
        co_return std::unexpected(listed.error());

    // pending leaves out the rotating user, whose own wrap is added below without a decision.
    auto deciding = NativeWrapFulfiller::decideWraps(pending(*listed, userId), *record, documentId, userId, identity,
                                                     directory, inviteSeals);
    const NativeWrapDecision decision = co_await deciding;
    if (QThread::currentThread() != caller)
        co_await QCoro::moveToThread(caller);

    // Made after the fetch and the decision, with the guard on the next line, so each co_return
    // from here on zeroes the bytes. The returned value is built before the locals are destroyed.
    QByteArray material = createKey();
    const Wiped wiped{material};
    const QString ownKeyId = E2EEBytes::base64URL(identity->keyId());
    if (identity->publicKey().size() != E2EEX25519::KeyLength)
        co_return failure(E2EEError::Reason::key, u"An identity public key is 32 bytes."_s);
    // The length is checked first, so fromRaw is called just for input of the full 48 bytes.
    const std::optional<E2EEKey> key =
        material.size() == E2EEKey::RawLength ? E2EEKey::fromRaw(material) : std::nullopt;
    if (!key)
        co_return failure(E2EEError::Reason::key, u"A shared script's key is 48 bytes, id and key."_s);

    // The rotating user's own wrap comes first, with the same identity as sealer and recipient, so
    // this user can open the new generation from a wrap like the other members.
    QList<NativeWrapUpload> wraps;
    const auto own =
        NativeWrapFulfiller::box(material, identity->publicKey(), userId, *identity, userId, documentId, generation);
    if (!own)
        co_return std::unexpected(NativeAnyError(own.error()));
    wraps.append({userId, ownKeyId, E2EEBytes::base64URL(*own)});
    for (const auto& [wrap, recipient] : decision.sealable) {
        const auto sealed =
            NativeWrapFulfiller::box(material, recipient, wrap.userId, *identity, userId, documentId, generation);
        if (!sealed)
            co_return std::unexpected(NativeAnyError(sealed.error()));
        wraps.append({wrap.userId, wrap.identityKeyId, E2EEBytes::base64URL(*sealed)});
    }

    // The note travels under the old key, so every member who held it learns whom the new key is for.
    const auto note = SharedEnvelopes::rotationNotePlaintext({generation, namedMembers(*record)});
    if (!note)
        co_return std::unexpected(NativeAnyError(note.error()));
    // The note is sealed with the old key, so its context carries the old generation while its
    // text carries the new one. Going from 4 to 5, the note says 5 and is sealed with key 4 in a
    // context for generation 4.
    if (!wholeGeneration(current.generation))
        co_return failure(E2EEError::Reason::context, generationMessage);
    const E2EEContext noteContext{
        E2EEEnvelopeKind::sharedRotation, userId, documentId, current.generation, std::nullopt, std::nullopt};
    const auto noteSealed = E2EEEnvelope::seal(*note, current.key, noteContext, false, true);
    if (!noteSealed)
        co_return std::unexpected(NativeAnyError(noteSealed.error()));

    // Just a check that the script can still be read: the value is dropped here, and sealMeta
    // reads it again when the closure runs.
    auto readingMeta = script.meta();
    const auto meta = co_await readingMeta;
    if (!meta)
        co_return std::unexpected(meta.error());
    if (!*meta)
        co_return std::optional<NativePreparedRotation>();

    // Holds the rotating user as well, through the own wrap, so that user is not counted as
    // waiting. It has to be filled before wraps is moved from below.
    QSet<QString> wrapped;
    for (const NativeWrapUpload& wrap : wraps)
        wrapped.insert(wrap.userId);
    QStringList waiting;
    for (const NativeSharedMember& member : *listed) {
        const NativeJoinedMember* joined = member.joined();
        // Joined members who list a key but got no wrap. If B was sealed to, C's key was not
        // sealable and D lists no key, the result is C alone.
        if (joined && joined->identityKey && !wrapped.contains(joined->userId))
            waiting.append(joined->userId);
    }

    // The id is the first 16 of the 48 bytes. left() makes a separate array for a shorter length,
    // so the id survives the zeroing of material. The closure copies what it needs because it
    // outlives this coroutine.
    NativePreparedRotation prepared{
        NativeSharedDocumentKey{generation, *key, material.left(E2EEKey::IdLength)},
        std::move(wraps),
        std::move(waiting),
        E2EEBytes::base64URL(*noteSealed),
        [script, key = *key, userId, documentId, generation] {
            return sealMeta(script, key, userId, documentId, generation);
        },
    };
    co_return std::optional<NativePreparedRotation>(std::move(prepared));
}

} // namespace

QByteArray freshKey()
{
    return E2EERandom::bytes(E2EEKey::RawLength);
}

// Both closures are coroutines that use their captures, so the Script has to stay alive until a
// started read ends. prepare and sealMeta see to that by holding it by value.
Script scriptOf(std::shared_ptr<NativeSharedDocumentEngine> engine, Counting count)
{
    Script script;
    script.membership = [engine]() -> QCoro::Task<Result<std::optional<NativeSharedMembership>>> {
        // On the heap and shared, so the callback given to the engine has a valid place to write
        // to without pointing into this coroutine's frame.
        auto read = std::make_shared<SharedResult<std::optional<NativeSharedMembership>>>();
        auto reading =
            engine->reading([read](AutomergeDocument& doc) { *read = NativeSharedScriptModel::membership(doc); });
        // An engine that can't read its document now has nothing to rotate.
        if (!co_await reading)
            co_return std::optional<NativeSharedMembership>();
        if (!*read)
            co_return std::unexpected(NativeAnyError(read->error()));
        // The first star goes through the pointer, the second through the result. What remains may
        // still be empty, for a document without a record.
        co_return **read;
    };
    script.meta = [engine, count]() -> QCoro::Task<Result<std::optional<SharedMeta>>> {
        auto opening = engine->opened();
        const auto opened = co_await opening;
        if (!opened)
            co_return std::unexpected(NativeAnyError(opened.error()));
        if (!*opened)
            co_return std::optional<SharedMeta>();
        // Counts below the floor are raised: a script measured at 0 pages and 0 words is given as
        // 1 page and 0 words.
        const QuirewellStats stats = count((*opened)->model.elements);
        co_return SharedMeta{(*opened)->model.meta.title, std::max<qint64>(stats.pages, 1),
                             std::max<qint64>(stats.words, 0)};
    };
    return script;
}

NativeRotationPreparing preparing(Script script, QString documentId, QString userId,
                                  std::shared_ptr<const NativeIdentityKeyPair> identity,
                                  std::shared_ptr<NativeKeyDirectory> directory, MembersFetch members,
                                  std::shared_ptr<NativeSharedLocalStore> inviteSeals, KeyMaker createKey)
{
    // Captures by copy, since the engine calls it after preparing has returned. Each call is a
    // preparation of its own and calls createKey again.
    return [=](qint64 generation, NativeSharedDocumentKey current) {
        return prepare(script, documentId, userId, identity, directory, members, inviteSeals, createKey, generation,
                       std::move(current));
    };
}

QCoro::Task<NativeRotationResult> rotate(std::shared_ptr<NativeSharedDocumentEngine> engine, QString documentId,
                                         QString userId, std::shared_ptr<const NativeIdentityKeyPair> identity,
                                         std::shared_ptr<NativeKeyDirectory> directory, MembersFetch members,
                                         std::shared_ptr<NativeSharedLocalStore> inviteSeals, Counting count,
                                         KeyMaker createKey)
{
    auto rotating = engine->rotateKey(preparing(scriptOf(engine, std::move(count)), std::move(documentId),
                                                std::move(userId), std::move(identity), std::move(directory),
                                                std::move(members), std::move(inviteSeals), std::move(createKey)));
    co_return co_await rotating;
}

// Leaves out members who have not joined, the rotating user and those without an identity key. The
// rest are passed on as candidates with the reason invite; whether a key may be sealed to is
// settled by decideWraps.
QList<NativePendingWrap> pending(const QList<NativeSharedMember>& members, const QString& userId)
{
    QList<NativePendingWrap> candidates;
    for (const NativeSharedMember& member : members) {
        const NativeJoinedMember* joined = member.joined();
        if (!joined || joined->userId == userId || !joined->identityKey)
            continue;
        candidates.append(NativePendingWrap{joined->userId, joined->identityKey->publicKey, joined->identityKey->keyId,
                                            joined->identityKey->version, NativePendingWrapReason::invite,
                                            joined->email});
    }
    return candidates;
}

// No membership gives an empty list. Entries that namesMember turns down are left out without an
// error, so one bad entry does not stop a rotation.
QStringList namedMembers(const std::optional<NativeSharedMembership>& membership)
{
    QStringList named;
    if (!membership)
        return named;
    for (auto entry = membership->members.cbegin(); entry != membership->members.cend(); ++entry) {
        if (membership->namesMember(entry.key()))
            named.append(entry.key());
    }
    return named;
}

} // namespace NativeKeyRotation
