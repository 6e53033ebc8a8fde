/*
 * Builds and opens a chain of keys: the account key gives a wrapping key, that key seals a
 * document key, and the document key seals content and meta. seal() walks the chain with a newly
 * drawn document key, and open() walks it again from the stored texts through documentKey(). Both
 * sides take their contexts from context(), so user, document, kind and revision must match for an
 * envelope to open. The first step that fails ends the call with its error, and no partial result
 * is returned.
 */
#include "crypto/documents/NativeSealedDocument.h"

#include "crypto/E2EEAccountKey.h"
#include "crypto/E2EEBytes.h"
#include "crypto/E2EEEnvelope.h"
#include "crypto/E2EEKey.h"
#include "crypto/E2EELabels.h"
#include "crypto/E2EERandom.h"

using namespace Qt::StringLiterals;

namespace {

E2EEError notBase64URL()
{
    return {E2EEError::Reason::malformed, u"A sealed document's text isn't base64url."_s};
}

} // namespace

// Sealing and opening must both build their contexts here; a field filled in on one side only
// would leave stored envelopes unopenable.
E2EEContext NativeSealedDocument::context(E2EEEnvelopeKind kind, const QString& userId, const QString& documentId,
                                          std::optional<qint64> revision)
{
    return E2EEContext{kind, userId, documentId, revision, std::nullopt, std::nullopt};
}

// seal() and documentKey() both call this, so wrapping and unwrapping derive from the same label.
E2EEKey NativeSealedDocument::wrappingKey(const E2EEAccountKey& account)
{
    return account.derivedKey(E2EELabels::dekWrap);
}

std::expected<NativeSealedDocument, E2EEError> NativeSealedDocument::seal(QByteArrayView content, QByteArrayView meta,
                                                                          const QString& documentId, qint64 revision,
                                                                          const E2EEAccountKey& account,
                                                                          const QString& userId)
{
    // The id first, then the key: the order of draws is part of what the format promises.
    QByteArray payload = E2EERandom::bytes(E2EEKey::IdLength);
    // The finished payload is the layout documentKey() expects: the id, then the key, 48 bytes
    // together.
    payload += E2EERandom::bytes(E2EEKey::KeyLength);
    // Read from the very bytes that get wrapped, so a reader recovers this same key. It has to
    // happen before the payload is wiped.
    const std::optional<E2EEKey> documentKey = E2EEKey::fromRaw(payload);

    // No revision is passed, which leaves the wrap valid for every revision. The last argument of
    // seal() switches compression: false here and for meta, true for content.
    auto wrapped =
        E2EEEnvelope::seal(payload, wrappingKey(account), context(E2EEEnvelopeKind::dek, userId, documentId), false);
    // Wiped before the result is looked at, so the raw key bytes go on failure as well as on
    // success.
    E2EEBytes::wipe(payload);
    if (!wrapped)
        return std::unexpected(wrapped.error());
    auto contentEnvelope = E2EEEnvelope::seal(content, *documentKey,
                                              context(E2EEEnvelopeKind::content, userId, documentId, revision), true);
    if (!contentEnvelope)
        return std::unexpected(contentEnvelope.error());
    auto metaEnvelope =
        E2EEEnvelope::seal(meta, *documentKey, context(E2EEEnvelopeKind::meta, userId, documentId, revision), false);
    if (!metaEnvelope)
        return std::unexpected(metaEnvelope.error());
    return NativeSealedDocument{currentVersion, E2EEBytes::base64URL(*wrapped), E2EEBytes::base64URL(*contentEnvelope),
                                E2EEBytes::base64URL(*metaEnvelope)};
}

std::expected<E2EEKey, E2EEError> NativeSealedDocument::documentKey(QByteArrayView wrappedDek,
                                                                    const E2EEAccountKey& account,
                                                                    const QString& userId, const QString& documentId)
{
    auto payload =
        E2EEEnvelope::open(wrappedDek, wrappingKey(account), context(E2EEEnvelopeKind::dek, userId, documentId));
    if (!payload)
        return std::unexpected(payload.error());
    // An envelope can open correctly and still hold the wrong number of bytes: a payload of 47
    // gives no key and ends as malformed below.
    std::optional<E2EEKey> key = payload->size() == wrappedKeyLength ? E2EEKey::fromRaw(*payload) : std::nullopt;
    // The key has been read by now; wiping ahead of the check covers both outcomes.
    E2EEBytes::wipe(*payload);
    if (!key)
        return std::unexpected(E2EEError{E2EEError::Reason::malformed, u"A wrapped document key holds 48 bytes."_s});
    return *key;
}

std::expected<NativeSealedDocument::Opened, E2EEError> NativeSealedDocument::open(qint64 revision,
                                                                                  const E2EEAccountKey& account,
                                                                                  const QString& userId,
                                                                                  const QString& documentId) const
{
    const std::optional<QByteArray> wrapped = E2EEBytes::data(wrappedDek);
    const std::optional<QByteArray> contentBytes = E2EEBytes::data(contentCt);
    const std::optional<QByteArray> metaBytes = E2EEBytes::data(metaCt);
    // All three texts must decode before any key is derived, so a damaged metaCt is reported as
    // malformed even if the wrap would not have opened either.
    if (!wrapped || !contentBytes || !metaBytes)
        return std::unexpected(notBase64URL());
    // The revision plays no part in this step. Opening a document sealed at revision 7 as revision
    // 8 gets past the wrap and fails at the content.
    auto key = documentKey(*wrapped, account, userId, documentId);
    if (!key)
        return std::unexpected(key.error());
    auto content =
        E2EEEnvelope::open(*contentBytes, *key, context(E2EEEnvelopeKind::content, userId, documentId, revision));
    if (!content)
        return std::unexpected(content.error());
    auto meta = E2EEEnvelope::open(*metaBytes, *key, context(E2EEEnvelopeKind::meta, userId, documentId, revision));
    if (!meta)
        return std::unexpected(meta.error());
    return Opened{std::move(*content), std::move(*meta)};
}
