/*
 * Seals batches of changes and opens snapshots, both through one helper that ties the envelope to
 * its kind, author, script and key generation. A failed check returns its error at once, so
 * nothing is sealed or decrypted under a context that was refused. No state is kept between calls;
 * key and ids come from the caller each time.
 */
#include "NativeSharedSealing.h"

#include "crypto/E2EEContext.h"
#include "crypto/E2EEEnvelope.h"
#include "crypto/shared/SharedEnvelopes.h"
#include "shared/engine/NativeSharedDocumentKey.h"

namespace NativeSharedSealing {

namespace {

// `userId` is the author of the envelope: the writer itself when sealing, but whoever made the
// snapshot when opening.
std::expected<E2EEContext, E2EEError> contextFor(E2EEEnvelopeKind kind, const NativeSharedDocumentKey& key,
                                                 const QString& userId, const QString& documentId)
{
    if (!SharedEnvelopes::isSharedKind(kind))
        return std::unexpected(E2EEError{
            E2EEError::Reason::kind,
            QStringLiteral("A %1 envelope isn't one of a shared script's.").arg(E2EEEnvelopeKinds::label(kind))});
    // A generation of 0 is refused here, as is one above MaxWhole, before it can become part of a
    // context.
    if (key.generation < 1 || key.generation > SharedEnvelopes::MaxWhole)
        return std::unexpected(
            E2EEError{E2EEError::Reason::context,
                      QStringLiteral("A shared script's key generation is a whole number, one or more.")});
    return E2EEContext{kind, userId, documentId, key.generation, std::nullopt, std::nullopt};
}

} // namespace

std::expected<QByteArray, E2EEError> sealChange(QByteArrayView plaintext, const NativeSharedDocumentKey& key,
                                                const QString& userId, const QString& documentId)
{
    const auto context = contextFor(E2EEEnvelopeKind::sharedChange, key, userId, documentId);
    if (!context)
        return std::unexpected(context.error());
    // The two flags together ask for the padded, uncompressed form that shared envelopes must
    // have.
    return E2EEEnvelope::seal(plaintext, key.key, *context, false, true);
}

std::expected<QByteArray, E2EEError> openSnapshot(QByteArrayView envelope, const NativeSharedDocumentKey& key,
                                                  const QString& authorId, const QString& documentId)
{
    const auto context = contextFor(E2EEEnvelopeKind::sharedSnapshot, key, authorId, documentId);
    if (!context)
        return std::unexpected(context.error());
    // The size is checked before anything is parsed, so an oversized input costs no further work.
    if (envelope.size() > SharedEnvelopes::EnvelopeLimit)
        return std::unexpected(
            E2EEError{E2EEError::Reason::malformed,
                      QStringLiteral("The envelope is larger than any shared script's envelope can be.")});
    const auto header = E2EEEnvelope::header(envelope);
    if (!header)
        return std::unexpected(header.error());
    // Checking the header first gives a wrong kind or form its own reason instead of a general
    // failure to open.
    if (header->kind != E2EEEnvelopeKind::sharedSnapshot)
        return std::unexpected(E2EEError{E2EEError::Reason::kind,
                                         QStringLiteral("Expected a shared-snapshot envelope, but this one holds %1.")
                                             .arg(E2EEEnvelopeKinds::label(header->kind))});
    if (header->flags != SharedEnvelopes::EnvelopeFlags)
        return std::unexpected(E2EEError{E2EEError::Reason::flags,
                                         QStringLiteral("A shared script's envelope is padded and not compressed.")});
    // The context is built from the arguments, not from the header, so the envelope has to match
    // what the caller expects.
    return E2EEEnvelope::open(envelope, key.key, *context);
}

} // namespace NativeSharedSealing
