/*
 * Opens the sealed title, counts and lineage of a listed cloud script. meta works in two stages:
 * the account key opens the row's wrapped document key, and that key opens the meta envelope.
 * decodedMeta then reads the plaintext as JSON. Envelope failures are translated by unopened,
 * while missing, undecodable or unreadable data becomes invalidResponse.
 */
#include "service/encryption/CloudLibraryDecryption.h"

#include "crypto/E2EEAccountKey.h"
#include "crypto/E2EEBytes.h"
#include "crypto/E2EEEnvelope.h"
#include "crypto/E2EEError.h"
#include "crypto/E2EEKey.h"
#include "crypto/documents/NativeSealedDocument.h"
#include "platform/JsonReader.h"
#include "service/CloudLibraryDocument.h"
#include "errors/NativeCloudError.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

NativeAnyError invalid()
{
    return NativeAnyError(NativeCloudError::invalidResponse());
}

// Lenient reading for optional numbers: a missing, non-numeric or too large value gives the
// fallback, and a fraction is cut towards zero, so 3.7 gives 3 and -3.7 gives -3.
qint64 whole(const JSONObject& meta, const QString& key, qint64 fallback)
{
    const auto found = meta.constFind(key);
    const double* number = found == meta.cend() ? nullptr : found->as<double>();
    // The limit lies just under 2^63 (about 9.22e18); converting a double beyond the qint64 range
    // would be undefined behaviour.
    if (!number || std::abs(*number) >= 9.2e18)
        return fallback;
    return qint64(std::trunc(*number));
}

// A count the meta requires: a whole number within the 64-bit range, else nothing.
std::optional<qint64> count(const JSONObject& meta, const QString& key)
{
    const auto found = meta.constFind(key);
    const double* number = found == meta.cend() ? nullptr : found->as<double>();
    // Unlike whole, a fraction is refused, not cut: 12.0 gives 12, 12.5 gives nothing.
    if (!number || std::trunc(*number) != *number || std::abs(*number) >= 9.2e18)
        return std::nullopt;
    return qint64(*number);
}

// Envelope failures in the library's terms: a format this build doesn't know asks for an update; any
// other means this account's key doesn't open the script.
NativeAnyError unopened(const E2EEError& error)
{
    switch (error.reason) {
    case E2EEError::Reason::version:
    case E2EEError::Reason::suite:
    case E2EEError::Reason::flags:
        return NativeAnyError(NativeCloudError::updateRequired());
    default:
        return NativeAnyError(
            NativeCloudError::message(u"This script couldn't be unlocked with this account's key."_s));
    }
}

// Entries that are no object or lack a text tag are skipped without failing the rest. From
// [{"tag":"a","revision":3},{"revision":2}] one entry remains, "a" at revision 3; a tag without a
// usable revision gets 0.
std::optional<QList<QuirewellLineageEntry>> metaLineage(const JSONObject& meta)
{
    const auto found = meta.constFind(u"lineage"_s);
    const JSONArray* entries = found == meta.cend() ? nullptr : found->as<JSONArray>();
    if (!entries)
        return std::nullopt;
    QList<QuirewellLineageEntry> lineage;
    for (const JSONValue& element : *entries) {
        const JSONObject* entry = element.as<JSONObject>();
        if (!entry)
            continue;
        const auto tag = entry->constFind(u"tag"_s);
        if (tag != entry->cend() && tag->is<QString>())
            lineage.append({*tag->as<QString>(), whole(*entry, u"revision"_s, 0)});
    }
    // A list with no usable entry reads the same as no lineage at all, so callers never get an
    // empty list.
    if (lineage.isEmpty())
        return std::nullopt;
    return lineage;
}

} // namespace

namespace CloudLibraryDecryption {

std::optional<Meta> decodedMeta(QByteArrayView plaintext)
{
    auto value = JsonReader::read(plaintext);
    const JSONObject* object = value ? value->as<JSONObject>() : nullptr;
    if (!object)
        return std::nullopt;
    const auto title = object->constFind(u"title"_s);
    const std::optional<qint64> pages = count(*object, u"pages"_s);
    const std::optional<qint64> words = count(*object, u"words"_s);
    // The tests on pages and words ask whether a count was read, so a count of 0 passes.
    if (title == object->cend() || !title->is<QString>() || !pages || !words)
        return std::nullopt;
    return Meta{*title->as<QString>(), *pages, *words, metaLineage(*object)};
}

std::expected<Meta, NativeAnyError> meta(const CloudLibraryDocument& document, const Key& key)
{
    if (!key.account || !document.wrappedDek || !document.metaCt)
        return std::unexpected(invalid());
    const std::optional<QByteArray> wrapped = E2EEBytes::data(*document.wrappedDek);
    const std::optional<QByteArray> sealedMeta = E2EEBytes::data(*document.metaCt);
    if (!wrapped || !sealedMeta)
        return std::unexpected(invalid());
    auto documentKey = NativeSealedDocument::documentKey(*wrapped, *key.account, key.userId, document.id);
    if (!documentKey)
        return std::unexpected(unopened(documentKey.error()));
    // The context is built from the listed row's id and revision, so the document must be passed
    // on exactly as it was listed.
    auto opened = E2EEEnvelope::open(
        *sealedMeta, *documentKey,
        NativeSealedDocument::context(E2EEEnvelopeKind::meta, key.userId, document.id, document.revision));
    if (!opened)
        return std::unexpected(unopened(opened.error()));
    std::optional<Meta> result = decodedMeta(*opened);
    if (!result)
        return std::unexpected(invalid());
    return std::move(*result);
}

} // namespace CloudLibraryDecryption
