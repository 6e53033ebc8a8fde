/*
 * Yields the JSON of a stored cloud script; for a sealed one it unwraps the document key with the
 * account key, then opens the content with that document key.
 */
#include "service/encryption/NativeStoredCloudDocument.h"

#include "crypto/E2EEBytes.h"
#include "crypto/E2EEEnvelope.h"
#include "crypto/E2EEKey.h"
#include "crypto/documents/NativeSealedDocument.h"
#include "errors/NativeCloudError.h"

std::expected<QByteArray, NativeAnyError>
NativeStoredCloudDocument::json(const E2EEAccountKey& account, const QString& userId, const QString& documentId) const
{
    if (kind == Kind::plaintext)
        return plaintextJSON;
    const std::optional<QByteArray> wrapped = E2EEBytes::data(wrappedDek);
    const std::optional<QByteArray> content = E2EEBytes::data(contentCt);
    if (!wrapped || !content)
        return std::unexpected(NativeAnyError(NativeCloudError::invalidResponse()));
    auto key = NativeSealedDocument::documentKey(*wrapped, account, userId, documentId);
    if (!key)
        return std::unexpected(NativeAnyError(key.error()));
    // The context names the user, the document and the stored revision, so revision and contentCt
    // must come from the same stored copy.
    auto opened = E2EEEnvelope::open(
        *content, *key, NativeSealedDocument::context(E2EEEnvelopeKind::content, userId, documentId, revision));
    if (!opened)
        return std::unexpected(NativeAnyError(opened.error()));
    return *opened;
}
