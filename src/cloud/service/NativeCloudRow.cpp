/*
 * Decodes a service row in order of need: the revision, without which there is no row, then the
 * sealed form, and the clear form under "document" when a sealed field is missing.
 */
#include "cloud/service/NativeCloudRow.h"

#include "service/encryption/NativeDocumentAnswers.h"

using namespace Qt::StringLiterals;

namespace {

// A missing key and a value of another type both give null. The pointer looks into `object` and is
// valid no longer than it.
template<typename T> const T* typed(const JSONObject& object, const QString& key)
{
    const auto found = object.constFind(key);
    return found == object.cend() ? nullptr : found->as<T>();
}

} // namespace

std::optional<NativeCloudRow> NativeCloudRow::decoded(const JSONValue* value)
{
    const JSONObject* object = value ? value->as<JSONObject>() : nullptr;
    const double* revision = object ? typed<double>(*object, u"revision"_s) : nullptr;
    if (!revision)
        return std::nullopt;

    NativeCloudRow row;
    row.revision = NativeDocumentAnswers::wholeRevision(*revision);
    if (const QString* syncedAt = typed<QString>(*object, u"syncedAt"_s))
        row.syncedAt = *syncedAt;

    const QString* id = typed<QString>(*object, u"id"_s);
    const QString* wrappedDek = typed<QString>(*object, u"wrappedDek"_s);
    const QString* contentCt = typed<QString>(*object, u"contentCt"_s);
    const QString* metaCt = typed<QString>(*object, u"metaCt"_s);
    // Just presence and type are tested, so an empty string still counts.
    if (id && wrappedDek && contentCt && metaCt) {
        row.id = *id;
        row.content = Sealed{*wrappedDek, *contentCt, *metaCt};
        return row;
    }

    // In the clear form the id is taken from inside "document", not from the row itself.
    const JSONObject* script = typed<JSONObject>(*object, u"document"_s);
    const QString* scriptId = script ? typed<QString>(*script, u"id"_s) : nullptr;
    if (!scriptId)
        return std::nullopt;
    auto json = NativeDocumentAnswers::scriptJSON(*script);
    if (!json)
        return std::nullopt;
    row.id = *scriptId;
    row.content = Plaintext{std::move(*json)};
    return row;
}
