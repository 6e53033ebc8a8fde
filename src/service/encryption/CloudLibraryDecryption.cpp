#include "service/encryption/CloudLibraryDecryption.h"

#include "crypto/E2EEAccountKey.h"
#include "crypto/E2EEBytes.h"
#include "crypto/E2EEEnvelope.h"
#include "crypto/E2EEKey.h"
#include "crypto/documents/NativeSealedDocument.h"
#include "platform/JsonReader.h"
#include "service/CloudLibraryDocument.h"
#include "service/NativeCloudError.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

NativeAnyError invalid()
{
    return NativeAnyError(NativeCloudError::invalidResponse());
}

qint64 whole(const JSONObject& meta, const QString& key, qint64 fallback)
{
    const auto found = meta.constFind(key);
    const double* number = found == meta.cend() ? nullptr : found->as<double>();
    if (!number || std::abs(*number) >= 9.2e18)
        return fallback;
    return qint64(std::trunc(*number));
}

std::optional<QList<QuirewellLineageEntry>> lineageOf(const JSONObject& meta)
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
    if (lineage.isEmpty())
        return std::nullopt;
    return lineage;
}

} // namespace

namespace CloudLibraryDecryption {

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
        return std::unexpected(NativeAnyError(documentKey.error()));
    auto opened = E2EEEnvelope::open(
        *sealedMeta, *documentKey,
        NativeSealedDocument::context(E2EEEnvelopeKind::meta, key.userId, document.id, document.revision));
    if (!opened)
        return std::unexpected(NativeAnyError(opened.error()));
    auto value = JsonReader::read(*opened);
    if (!value || !value->is<JSONObject>())
        return std::unexpected(invalid());
    const JSONObject& object = *value->as<JSONObject>();
    Meta result;
    const auto title = object.constFind(u"title"_s);
    if (title != object.cend() && title->is<QString>())
        result.title = *title->as<QString>();
    result.pages = whole(object, u"pages"_s, 1);
    result.words = whole(object, u"words"_s, 0);
    result.lineage = lineageOf(object);
    return result;
}

} // namespace CloudLibraryDecryption
