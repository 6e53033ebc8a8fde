/*
 * Turns a list of findings into an encrypted string and back. seal() runs encode(), derives a key
 * from the account key, seals the bytes in an envelope and writes that as base64url; open() undoes
 * those steps in reverse order and ends in decode(). Both take the same key label and the same
 * context(), so they must be given the same document and run ids. Failures come back as E2EEError
 * values.
 */
#include "analysis/NativeAnalysisNotes.h"

#include "crypto/E2EEAccountKey.h"
#include "crypto/E2EEBytes.h"
#include "crypto/E2EEContext.h"
#include "crypto/E2EEEnvelope.h"
#include "crypto/E2EEKey.h"
#include "crypto/E2EELabels.h"
#include "platform/JsonReader.h"
#include "platform/JsonWriter.h"

using namespace Qt::StringLiterals;

namespace NativeAnalysisNotes {

namespace {

// One builder serves both directions, because sealing and opening have to agree on every field.
E2EEContext context(const CloudLibraryDecryption::Key& key, const QString& documentID, const QString& runID)
{
    return {E2EEEnvelopeKind::analysisFindings, key.userId, documentID, std::nullopt, runID, std::nullopt};
}

E2EEError malformed(const QString& message)
{
    return {E2EEError::Reason::malformed, message};
}

} // namespace

std::expected<QList<NativeAnalysisAPI::ModelFinding>, E2EEError> decode(QByteArrayView plaintext)
{
    const auto value = JsonReader::read(plaintext);
    // Each step falls through to null, so unreadable JSON, a top level that is not an object, a
    // missing key and a value that is not an array all end in the one error below.
    const JSONObject* object = value ? value->as<JSONObject>() : nullptr;
    auto findings = object ? object->constFind(u"findings"_s) : JSONObject::const_iterator();
    const JSONArray* list = object && findings != object->constEnd() ? findings->as<JSONArray>() : nullptr;
    if (!list)
        return std::unexpected(malformed(u"Sealed notes hold no findings."_s));
    // An empty array is not an error: it gives an empty list.
    QList<NativeAnalysisAPI::ModelFinding> notes;
    for (const JSONValue& item : *list)
        if (auto note = NativeAnalysisAPI::ModelFinding::read(item))
            notes.append(std::move(*note));
    return notes;
}

QByteArray encode(const QList<NativeAnalysisAPI::ModelFinding>& findings)
{
    JsonWriter w(JsonFormat{JsonFormat::Layout::Compact, false, false});
    w.beginObject();
    w.key(u"findings"_s);
    w.beginArray();
    for (const auto& finding : findings)
        finding.write(w);
    w.endArray();
    w.endObject();
    // Even an empty list encodes to {"findings":[]}, so an empty result can only mean that the
    // writer failed. seal() relies on this to tell the two apart.
    auto bytes = w.finish();
    return bytes ? *bytes : QByteArray();
}

std::expected<QString, E2EEError> seal(const QList<NativeAnalysisAPI::ModelFinding>& findings,
                                       const CloudLibraryDecryption::Key& key, const QString& documentID,
                                       const QString& runID)
{
    // Checked first because the key derivation below dereferences the account key.
    if (!key.account)
        return std::unexpected(E2EEError{E2EEError::Reason::key, u"No account key."_s});
    const QByteArray plaintext = encode(findings);
    if (plaintext.isEmpty())
        return std::unexpected(malformed(u"Sealed notes hold no findings."_s));
    const E2EEKey notesKey = key.account->derivedKey(E2EELabels::analysisNotes);
    auto sealed = E2EEEnvelope::seal(plaintext, notesKey, context(key, documentID, runID), true, true);
    if (!sealed)
        return std::unexpected(sealed.error());
    return E2EEBytes::base64URL(*sealed);
}

std::expected<QList<NativeAnalysisAPI::ModelFinding>, E2EEError>
open(const QString& sealed, const CloudLibraryDecryption::Key& key, const QString& documentID, const QString& runID)
{
    if (!key.account)
        return std::unexpected(E2EEError{E2EEError::Reason::key, u"No account key."_s});
    const std::optional<QByteArray> envelope = E2EEBytes::data(sealed);
    if (!envelope)
        return std::unexpected(malformed(u"Sealed notes are not base64url."_s));
    // Must use the same label as seal(), or a different key comes out.
    const E2EEKey notesKey = key.account->derivedKey(E2EELabels::analysisNotes);
    auto plaintext = E2EEEnvelope::open(*envelope, notesKey, context(key, documentID, runID));
    if (!plaintext)
        return std::unexpected(plaintext.error());
    return decode(*plaintext);
}

} // namespace NativeAnalysisNotes
