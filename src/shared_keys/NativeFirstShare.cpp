/*
 * Turns a private script into an encrypted upload and sends it to the collaboration service. run()
 * flushes waiting saves, checks that the script can be shared, moves it to a random id if it has
 * none, seals it on the thread pool and uploads it. The revision is carried along and replaced
 * after a flush or a move, so the upload names the state that was sealed. Every way out is a
 * result value, and once the script has moved it carries the new id.
 */
#include "shared_keys/NativeFirstShare.h"

#include "shared_keys/NativeIdentityKeyPair.h"
#include "shared_keys/NativeWrapFulfiller.h"

#include "crypto/E2EEBytes.h"
#include "crypto/E2EEContext.h"
#include "crypto/E2EEEnvelope.h"
#include "crypto/E2EEKey.h"
#include "crypto/E2EEPadding.h"
#include "model/NativeDocumentIdentity.h"
#include "platform/Async.h"
#include "platform/JsonWriter.h"
#include "service/NativeCollaborationAPI.h"
#include "service/NativeSharedSyncError.h"
#include "service/NativeSharedUploads.h"
#include "shared/model/NativeSharedScriptModel.h"

#include <QDateTime>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

using Result = NativeFirstShareResult;
using Local = NativeFirstShareLocalCode;
using Unavailable = NativeFirstShareUnavailable;
using Id = std::optional<QString>;

// The key box and both envelopes use this same number, and checkSnapshot() opens with it too.
constexpr qint64 FirstGeneration = 1;

// The id is the script's new one if it was moved before the refusal, else none: the caller has to
// learn of the move even though the sharing failed.
Result refused(Local code, Id id)
{
    return {Result::Refused{{code}, std::move(id)}};
}

Result refusedBy(NativeCollaborationCode code, Id id)
{
    return {Result::Refused{{code}, std::move(id)}};
}

Result stale(std::optional<qint64> revision, Id id)
{
    return {Result::Stale{revision, std::move(id)}};
}

// `sent` is false for a failure before the upload, and for an answer that collaboration is off or
// the user signed out. It is true for the other failures of the upload, where the service may have
// received it.
Result unavailable(Unavailable reason, bool sent, Id id)
{
    return {Result::Unavailable{reason, sent, std::move(id)}};
}

// The body exactly as the collaboration call writes it.
std::optional<QByteArray> body(const NativeFirstShareUpload& upload)
{
    // The bytes are needed just for their length, so this layout has to match the real call's or
    // the size checks would measure something else.
    auto bytes = JsonWriter::write(JSONValue(upload.json()), {JsonFormat::Layout::Compact, false, false});
    if (!bytes)
        return std::nullopt;
    return std::move(*bytes);
}

// The flushed model is the one being shared when only the save stamp differs.
bool sameScript(QuirewellDocumentModel a, QuirewellDocumentModel b)
{
    // Both models are copies, so clearing the stamps leaves the caller's models alone.
    a.updatedAt.clear();
    b.updatedAt.clear();
    return a == b;
}

// Wipes the key material however the seal ends.
struct Wiped {
    // A reference, so the array must outlive this object.
    QByteArray& bytes;
    ~Wiped() { E2EEBytes::wipe(bytes); }
};

std::unexpected<E2EEError> failure(E2EEError::Reason reason, QString message)
{
    return std::unexpected(E2EEError{reason, std::move(message)});
}

E2EEContext sharedContext(E2EEEnvelopeKind kind, const QString& userId, const QString& documentId)
{
    return {kind, userId, documentId, FirstGeneration, std::nullopt, std::nullopt};
}

// A padded, uncompressed envelope of one of a shared script's kinds.
std::expected<QByteArray, E2EEError> sealShared(QByteArrayView payload, const E2EEKey& key, E2EEEnvelopeKind kind,
                                                const QString& userId, const QString& documentId)
{
    // Stops a wrong kind here, before anything is encrypted under it.
    if (!SharedEnvelopes::isSharedKind(kind))
        return failure(E2EEError::Reason::kind,
                       u"A %1 envelope isn't one of a shared script's."_s.arg(E2EEEnvelopeKinds::label(kind)));
    return E2EEEnvelope::seal(payload, key, sharedContext(kind, userId, documentId), false, true);
}

// The snapshot is read back before it leaves: a script no member could open must never be shared.
std::expected<void, E2EEError> checkSnapshot(const QByteArray& envelope, const QByteArray& saved, const E2EEKey& key,
                                             const QString& userId, const QString& documentId)
{
    // The length, kind and flags are compared first; decrypting, the costly step, comes last.
    if (envelope.size() > NativeFirstShare::SnapshotLimit)
        return failure(E2EEError::Reason::check, u"The sealed snapshot is too long."_s);
    const auto header = E2EEEnvelope::header(envelope);
    if (!header)
        return std::unexpected(header.error());
    if (header->kind != E2EEEnvelopeKind::sharedSnapshot)
        return failure(E2EEError::Reason::kind,
                       u"Expected a shared-snapshot envelope, but this one holds %1."_s.arg(
                           E2EEEnvelopeKinds::label(header->kind)));
    if (header->flags != SharedEnvelopes::EnvelopeFlags)
        return failure(E2EEError::Reason::flags, u"The sealed snapshot's flags aren't a shared script's."_s);
    auto opened =
        E2EEEnvelope::open(envelope, key, sharedContext(E2EEEnvelopeKind::sharedSnapshot, userId, documentId));
    if (!opened)
        return std::unexpected(opened.error());
    const bool same = *opened == saved;
    // The opened copy is the script in plain text, so it is wiped before either way out.
    E2EEBytes::wipe(*opened);
    if (!same)
        return failure(E2EEError::Reason::check, u"The sealed snapshot doesn't open to the script."_s);
    return {};
}

// The three sealed parts as base64url text, in the form the upload carries them.
struct Sealed {
    QString wrappedKey;
    QString snapshotCt;
    QString metaCt;
};

// The new key, the writer's own box of it, the sealed snapshot and the sealed title record.
std::expected<Sealed, E2EEError> seal(const NativeFirstShare::Prepared& prepared, const NativeIdentityKeyPair* identity,
                                      QByteArray material, const QString& userId, const QString& documentId)
{
    // Declared before the first return, so the key is wiped on the failing paths as well.
    const Wiped wiped{material};
    if (!identity || identity->publicKey().size() != E2EEX25519::KeyLength)
        return failure(E2EEError::Reason::key, u"An identity public key is %1 bytes."_s.arg(E2EEX25519::KeyLength));
    // The length is checked before the key is read. Empty material, which run() passes when it has
    // no key source, ends here as an error.
    const std::optional<E2EEKey> key =
        material.size() == E2EEKey::RawLength ? E2EEKey::fromRaw(material) : std::nullopt;
    if (!key)
        return failure(E2EEError::Reason::key,
                       u"A shared script's key is %1 bytes, id and key."_s.arg(E2EEKey::RawLength));

    // Sealed by the writer to the writer: their own identity is both ends of the box.
    auto box = NativeWrapFulfiller::box(material, identity->publicKey(), userId, *identity, userId, documentId,
                                        FirstGeneration);
    if (!box)
        return std::unexpected(box.error());

    auto snapshot = sealShared(prepared.saved, *key, E2EEEnvelopeKind::sharedSnapshot, userId, documentId);
    if (!snapshot)
        return std::unexpected(snapshot.error());
    // The check runs right after sealing, so a snapshot that fails it ends the job before the
    // title record is made.
    if (auto checked = checkSnapshot(*snapshot, prepared.saved, *key, userId, documentId); !checked)
        return std::unexpected(checked.error());

    auto plaintext = SharedEnvelopes::metaPlaintext(prepared.meta);
    if (!plaintext)
        return std::unexpected(plaintext.error());
    auto meta = sealShared(*plaintext, *key, E2EEEnvelopeKind::sharedMeta, userId, documentId);
    if (!meta)
        return std::unexpected(meta.error());
    return Sealed{E2EEBytes::base64URL(*box), E2EEBytes::base64URL(*snapshot), E2EEBytes::base64URL(*meta)};
}

// The service's answer to the upload.
Result answered(const NativeCollaborationResult<NativeSharedLibraryRow>& answer, qint64 revision, const Id& moved)
{
    if (answer)
        return {Result::Shared{*answer}};
    // An error of another type says nothing of what the service did, so it counts as a server
    // failure after sending.
    const NativeSharedSyncError* error = answer.error().as<NativeSharedSyncError>();
    if (!error)
        return unavailable(Unavailable::server, true, moved);
    using Kind = NativeSharedSyncError::Kind;
    switch (error->kind()) {
    case Kind::refused: {
        const std::optional<NativeCollaborationCode> code = error->code();
        // A refusal without a code can't be explained to the caller; it falls out of the switch to
        // the general server failure.
        if (!code)
            break;
        if (*code != NativeCollaborationCode::shareStale)
            return refusedBy(*code, moved);
        // The revision is an optional inside an optional; value_or() flattens it, so an absent one
        // and an empty one both read as none. With revision 7 sent, an answer of 9 is stale, while
        // 7 means the copy isn't private yet.
        const std::optional<qint64> newer = error->revision().value_or(std::nullopt);
        if (!newer)
            return stale(std::nullopt, moved);
        // The service still holds the very revision sent: it is the copy itself that can't be shared.
        if (*newer == revision)
            return refused(Local::notPrivateYet, moved);
        return stale(newer, moved);
    }
    case Kind::offline:
        return unavailable(Unavailable::offline, true, moved);
    case Kind::collaborationOff:
        return unavailable(Unavailable::collaborationOff, false, moved);
    case Kind::signedOut:
        return unavailable(Unavailable::signedOut, false, moved);
    case Kind::invalidRequest:
        return refused(Local::invalidRequest, moved);
    case Kind::rateLimited:
    case Kind::server:
    case Kind::tooLarge:
    case Kind::updateRequired:
    case Kind::invalidResponse:
        break;
    }
    return unavailable(Unavailable::server, true, moved);
}

// Why the move to a random id did not happen.
Result moveFailed(const NativeAnyError& error)
{
    const NativeSharedSyncError* sync = error.as<NativeSharedSyncError>();
    // A bare network error counts as offline just like the service's own offline kind. `sent` is
    // false in both cases, as the upload hasn't begun.
    const bool offline = error.as<NativeURLError>() || (sync && sync->kind() == NativeSharedSyncError::Kind::offline);
    return unavailable(offline ? Unavailable::offline : Unavailable::server, false, std::nullopt);
}

} // namespace

qsizetype NativeFirstShare::sealedLength(qsizetype length, qsizetype floor)
{
    // The length after padding, plus the envelope's fixed overhead; nothing is compressed, so it
    // can be known before sealing.
    return E2EEPadding::paddedLength(length, floor) + E2EEEnvelope::Overhead;
}

qsizetype NativeFirstShare::base64Length(qsizetype length)
{
    // Base64 without padding characters, rounded up: 1 byte takes 2 characters, 2 take 3 and 3
    // take 4.
    return (4 * length + 2) / 3;
}

qsizetype NativeFirstShare::estimatedBody(qsizetype emptyBody, qsizetype saved, qsizetype metaPlaintext)
{
    // `emptyBody` is the JSON with its three sealed texts left empty, so their lengths can simply
    // be added. Base64url text needs no escaping in JSON.
    return emptyBody + base64Length(sealedLength(saved, SnapshotFloor))
        + base64Length(sealedLength(metaPlaintext, MetaFloor)) + BoxTextLength;
}

std::optional<NativeFirstShareLocalCode> NativeFirstShare::sizeRefusal(qsizetype saved, qsizetype metaPlaintext,
                                                                       qsizetype emptyBody)
{
    // The save and the body are refused at their limit, the title record only above its own.
    if (saved >= SaveLimit || metaPlaintext > MetaLimit || estimatedBody(emptyBody, saved, metaPlaintext) >= BodyLimit)
        return Local::tooLarge;
    return std::nullopt;
}

NativeFirstShare::Preparation NativeFirstShare::prepared(const QuirewellDocumentModel& model, const QString& userId,
                                                         const QString& email, qint64 revision,
                                                         const std::optional<QString>& folderId)
{
    auto document =
        NativeSharedScriptModel::create(model, userId, email, std::nullopt, QDateTime::currentDateTimeUtc(), true);
    if (!document)
        return std::unexpected(Local::documentUnreadable);
    auto saved = document->save();
    if (!saved)
        return std::unexpected(Local::documentUnreadable);
    // An early way out for a script that is too long, before the title record and the empty body
    // are made for the estimate.
    if (saved->size() >= SaveLimit)
        return std::unexpected(Local::tooLarge);

    // Counts below zero are sent as 0.
    SharedMeta meta{model.meta.title, std::max<qint64>(model.stats.pages, 0), std::max<qint64>(model.stats.words, 0)};
    const auto plaintext = SharedEnvelopes::metaPlaintext(meta);
    // A title record that can't be written is reported as too large.
    if (!plaintext)
        return std::unexpected(Local::tooLarge);

    // If the empty body can't be written it counts as 0 in the estimate; run() measures the
    // finished body again before uploading.
    const std::optional<QByteArray> empty = body({model.id, revision, {}, {}, {}, folderId});
    if (const auto refusal = sizeRefusal(saved->size(), plaintext->size(), empty ? empty->size() : 0))
        return std::unexpected(*refusal);
    return Prepared{std::move(*saved), std::move(meta)};
}

QCoro::Task<NativeFirstShareResult> NativeFirstShare::share(Request request)
{
    // The request moves into run()'s own frame and so stays alive across its suspensions.
    auto running = run(std::move(request));
    co_return co_await running;
}

QCoro::Task<NativeFirstShareResult> NativeFirstShare::run(Request request)
{
    if (!request.account)
        co_return refused(Local::encryptionOff, std::nullopt);

    // Saves still on their way would be left out of the shared script: they go first.
    if (!request.flush)
        co_return unavailable(Unavailable::server, false, std::nullopt);
    auto flushing = request.flush();
    const NativeFirstShareFlush flushed = co_await flushing;
    qint64 revision = request.revision;
    using Kind = NativeFirstShareFlush::Kind;
    switch (flushed.kind) {
    case Kind::saved:
        // A save that went through is not enough: the saved model must also be the script that was
        // asked to be shared, or the user would share content they haven't seen.
        if (!flushed.revision || !flushed.model || !sameScript(*flushed.model, request.document))
            co_return stale(flushed.revision, std::nullopt);
        // The upload has to name the revision the flush produced: asked at 5 and saved as 6, it
        // sends 6.
        revision = *flushed.revision;
        break;
    case Kind::conflict:
        co_return stale(flushed.revision, std::nullopt);
    // Nothing was waiting to be saved, so the request's own revision still holds.
    case Kind::idle:
        break;
    case Kind::needsSetup:
        co_return refused(Local::encryptionOff, std::nullopt);
    case Kind::held:
        co_return refused(Local::unsentSaves, std::nullopt);
    case Kind::unauthorized:
        co_return unavailable(Unavailable::signedOut, false, std::nullopt);
    case Kind::moved:
        co_return stale(std::nullopt, std::nullopt);
    case Kind::unavailable:
        co_return unavailable(Unavailable::server, false, std::nullopt);
    }

    // A script whose id is not random is moved first; a provisional id stands in so that a script that
    // can't be shared is refused before anything moves.
    QuirewellDocumentModel model = request.document;
    const bool random = NativeDocumentIdentity::isRandom(model.id);
    QuirewellDocumentModel provisional = model;
    if (!random)
        provisional.id = NativeDocumentIdentity::freshID();
    // For a script with a random id this preparation is the one that gets sealed. For any other it
    // is a trial, made again once the real id is known.
    Preparation preparation = prepared(provisional, request.userId, request.email, revision, request.folderId);
    if (!preparation)
        co_return refused(preparation.error(), std::nullopt);

    Id moved;
    if (!random) {
        if (!request.reidentify)
            co_return unavailable(Unavailable::server, false, std::nullopt);
        auto moving = request.reidentify(model.id);
        const auto move = co_await moving;
        if (!move)
            co_return moveFailed(move.error());
        // An answer without a move is no error but means the script wasn't moved, so the caller's
        // view of it is stale.
        if (!*move)
            co_return stale(std::nullopt, std::nullopt);
        // The move took another revision than the one checked, say 7 instead of 6. The script does
        // have its new id by now, so that id goes back with the result.
        if ((*move)->fromRevision != revision)
            co_return stale(std::nullopt, (*move)->newID);
        // Id and revision change together, since the old revision number belongs to the old id.
        model.id = (*move)->newID;
        revision = (*move)->toRevision;
        moved = model.id;
        // The first preparation was made with the provisional id and can't be used for the moved
        // script.
        preparation = prepared(model, request.userId, request.email, revision, request.folderId);
        if (!preparation)
            co_return refused(preparation.error(), moved);
    }

    // Sealing a snapshot of up to 12 MB and opening it again is the heavy part: the thread pool does it.
    auto job = [prepared = std::move(*preparation), identity = request.identity.pair,
                material = request.createKey ? request.createKey() : QByteArray(), userId = request.userId,
                documentId = model.id]() mutable {
        // The job owns what it uses: its captured copy of the identity pointer keeps the pair
        // alive on the other thread. createKey() has already run by then, when the lambda was
        // made.
        return seal(prepared, identity.get(), std::move(material), userId, documentId);
    };
    auto sealing = runInBackground(std::move(job));
    const std::expected<Sealed, E2EEError> sealed = co_await sealing;
    // Whatever went wrong in seal(), a bad key, a failed box or a failed read-back, ends as this
    // one code.
    if (!sealed)
        co_return refused(Local::sealCheckFailed, moved);

    const NativeFirstShareUpload upload{model.id,           revision,       sealed->wrappedKey,
                                        sealed->snapshotCt, sealed->metaCt, request.folderId};
    // The earlier check was an estimate; this one measures the body that is about to go out.
    if (const std::optional<QByteArray> bytes = body(upload); bytes && bytes->size() >= BodyLimit)
        co_return refused(Local::tooLarge, moved);

    if (!request.api)
        co_return unavailable(Unavailable::server, false, moved);
    auto uploading = request.api->share(upload, request.token);
    const auto answer = co_await uploading;
    // answered() needs the revision that was sent, to tell a newer copy from a refusal of this
    // very one.
    co_return answered(answer, revision, moved);
}
