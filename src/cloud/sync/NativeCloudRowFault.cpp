#include "cloud/sync/NativeCloudRowFault.h"

#include "cloud/service/NativeCloudRow.h"
#include "crypto/E2EEAccountKey.h"
#include "crypto/E2EEBytes.h"
#include "crypto/E2EEEnvelope.h"
#include "crypto/E2EEKey.h"
#include "crypto/documents/NativeSealedDocument.h"
#include "model/QuirewellDocumentModel.h"

#include <optional>

namespace {

using Fault = NativeCloudRowFault;
using Reason = E2EEError::Reason;

// What the clear header alone tells: bytes too short for any envelope are damage; a version, suite,
// kind or flags this build does not know come from a newer client.
std::optional<Fault> headerFault(QByteArrayView envelope, E2EEEnvelopeKind expected, const QByteArray& keyId,
                                 Fault damaged)
{
    const auto header = E2EEEnvelope::header(envelope);
    if (!header)
        return header.error().reason == Reason::malformed ? damaged : Fault::newer;
    if (header->kind != expected || !E2EEBytes::equal(header->keyId, keyId))
        return Fault::notOurs;
    return std::nullopt;
}

// An envelope whose header is this build's and whose key is the one at hand: it either fails to
// authenticate (damage) or authenticates and then does not read (a newer writer's body).
Fault openingFault(const E2EEError& error, Fault damaged)
{
    switch (error.reason) {
    case Reason::authentication:
        return damaged;
    case Reason::kind:
    case Reason::key:
    case Reason::context:
        return Fault::notOurs;
    default:
        return Fault::newer;
    }
}

} // namespace

namespace NativeCloudRowFaults {

NativeCloudRowFault of(const NativeCloudRow& row, const CloudLibraryDecryption::Key& key, const QString& documentId)
{
    if (const NativeCloudRow::Plaintext* plaintext = row.plaintext())
        return QuirewellDocumentModel::decodeReportingRepairs(plaintext->json) ? Fault::opens : Fault::newer;
    const NativeCloudRow::Sealed* sealed = row.sealed();
    if (!sealed || !key.account)
        return Fault::notOurs;

    const std::optional<QByteArray> wrapped = E2EEBytes::data(sealed->wrappedDek);
    if (!wrapped)
        return Fault::damagedKey;
    if (const auto fault = headerFault(*wrapped, E2EEEnvelopeKind::dek, key.account->id(), Fault::damagedKey))
        return *fault;
    const auto dek = NativeSealedDocument::documentKey(*wrapped, *key.account, key.userId, documentId);
    if (!dek)
        return openingFault(dek.error(), Fault::damagedKey);

    const std::optional<QByteArray> content = E2EEBytes::data(sealed->contentCt);
    if (!content)
        return Fault::damagedContent;
    if (const auto fault = headerFault(*content, E2EEEnvelopeKind::content, dek->id(), Fault::damagedContent))
        return *fault;
    const auto plain = E2EEEnvelope::open(
        *content, *dek, NativeSealedDocument::context(E2EEEnvelopeKind::content, key.userId, documentId, row.revision));
    if (!plain)
        return openingFault(plain.error(), Fault::damagedContent);
    const auto decoded = QuirewellDocumentModel::decodeReportingRepairs(*plain);
    if (!decoded)
        return Fault::newer;
    return decoded->model.id == documentId ? Fault::opens : Fault::notOurs;
}

} // namespace NativeCloudRowFaults
