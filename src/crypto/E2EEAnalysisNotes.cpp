/*
 * Computes a note's id as an HMAC over document id and finding key, under a key derived from the
 * account key, so equal inputs give the same id wherever that account key is held.
 */
#include "crypto/E2EEAnalysisNotes.h"

#include "crypto/E2EEAccountKey.h"
#include "crypto/E2EEBytes.h"
#include "crypto/E2EEDigest.h"
#include "crypto/E2EELabels.h"

using namespace Qt::StringLiterals;

namespace E2EEAnalysisNotes {

// Without the line feed rule, "a\nb" with "c" and "a" with "b\nc" would share one id.
std::expected<QString, E2EEError> noteId(const E2EEAccountKey& account, const QString& documentId,
                                         const QString& findingKey)
{
    // The line feed joins the two parts, so neither may hold one.
    if (documentId.isEmpty() || documentId.contains(u'\n') || findingKey.contains(u'\n'))
        return std::unexpected(
            E2EEError{E2EEError::Reason::context,
                      u"A note id needs a document id, and neither part may contain a line break."_s});
    QByteArray key = account.derivedBytes(E2EELabels::noteId);
    const QByteArray id = E2EEDigest::hmacSHA256(key, QByteArray(documentId.toUtf8() + '\n' + findingKey.toUtf8()));
    E2EEBytes::wipe(key);
    return E2EEBytes::base64URL(id);
}

} // namespace E2EEAnalysisNotes
