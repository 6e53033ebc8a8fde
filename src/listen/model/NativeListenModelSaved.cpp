// The Listen settings saved for each script under "listen." + its document id.
#include "listen/model/NativeListenModel.h"

#include "listen/ListenJSON.h"

#include "platform/Defaults.h"
#include "platform/JsonFields.h"

using namespace Qt::StringLiterals;

// All or nothing: one unreadable part rejects the whole record, so a caller never gets half of the
// settings.
std::optional<NativeListenModel::Saved> NativeListenModel::Saved::decoded(QByteArrayView bytes)
{
    const std::optional<JSONObject> object = ListenJSON::object(bytes);
    if (!object)
        return std::nullopt;
    // Two layers of optional: the outer one is empty when the field can't be read, the inner one
    // when there is no cast. encoded() leaves an unset cast out, so its absence must be accepted
    // here.
    const auto cast = JsonFields::optionalRecord(*object, u"cast"_s, NativeListenAPI::Cast::decoded);
    const auto deviceCast = JsonFields::optionalRecord(*object, u"deviceCast"_s, NativeListenAPI::Cast::decoded);
    const auto options = JsonFields::record(*object, u"options"_s, NativeListenAPI::Options::decoded);
    if (!cast || !deviceCast || !options)
        return std::nullopt;
    Saved record;
    record.cast = *cast;
    record.deviceCast = *deviceCast;
    record.options = *options;
    return record;
}

QByteArray NativeListenModel::Saved::encoded() const
{
    JSONObject object{{u"options"_s, options.json()}};
    if (cast)
        object.insert(u"cast"_s, cast->json());
    if (deviceCast)
        object.insert(u"deviceCast"_s, deviceCast->json());
    return ListenJSON::compact(object);
}

// Writes under the current document id. If encoding yields nothing, the record saved before stays
// as it is.
void NativeListenModel::save()
{
    const QByteArray bytes = Saved{m_studioCast, m_deviceCast, m_options}.encoded();
    if (bytes.isEmpty())
        return;
    m_defaults->setData(savedKey(m_documentID), bytes);
}

// Gives nothing both when no record exists and when it can't be read, so callers treat the two
// alike.
std::optional<NativeListenModel::Saved> NativeListenModel::saved(const QString& documentID, Defaults& defaults)
{
    const std::optional<QByteArray> bytes = defaults.dataValue(savedKey(documentID));
    if (!bytes)
        return std::nullopt;
    return Saved::decoded(*bytes);
}

// Settings already saved under `to` win, and the record under `from` is removed either way. Equal
// ids must return early, or the final remove would delete the only record.
void NativeListenModel::moveSaved(const QString& from, const QString& to, Defaults& defaults)
{
    if (from == to)
        return;
    const std::optional<QByteArray> bytes = defaults.dataValue(savedKey(from));
    if (!bytes)
        return;
    if (!defaults.dataValue(savedKey(to)))
        defaults.setData(savedKey(to), *bytes);
    defaults.remove(savedKey(from));
}

// The record moves while m_documentID still holds the old id; later saves then go to the new key.
void NativeListenModel::adopt(const QString& documentID)
{
    if (documentID == m_documentID)
        return;
    moveSaved(m_documentID, documentID, *m_defaults);
    m_documentID = documentID;
}
