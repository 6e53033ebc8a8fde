/*
 * Reads one entry of the shared-script list from JSON. The reader fills a local row group by group
 * and leaves with nothing at the first group that breaks a rule, so a half-filled row never gets
 * out. Two local helpers deal with keys that must be present but may be null. Only the rotation
 * flag at the end is lenient.
 */
#include "service/NativeSharedLibraryRow.h"

#include "service/NativeCollaborationWire.h"

using namespace Qt::StringLiterals;
namespace wire = NativeCollaborationWire;

namespace {

// A key that must be present: null, or a string that is a user id.
bool nullableUserId(const JSONObject& object, const QString& key, std::optional<QString>& out)
{
    // A missing key and a null are different answers: the first fails the row, the second is a
    // valid empty value.
    const JSONValue* value = wire::field(object, key);
    if (!value)
        return false;
    if (value->isNull()) {
        out.reset();
        return true;
    }
    // The target is overwritten even when the id is bad; that does no harm as the caller then
    // drops the row.
    out = wire::userId(value);
    return out.has_value();
}

bool nullableString(const JSONObject& object, const QString& key, std::optional<QString>& out)
{
    // The helper's answer keeps validity apart from the value, because an empty optional alone
    // could mean either null or unreadable.
    const wire::Nullable read = wire::nullableString(object, key);
    out = read.value();
    return read.isValid();
}

} // namespace

std::optional<NativeSharedLibraryRow> NativeSharedLibraryRow::read(const JSONValue* value)
{
    const JSONObject* object = wire::object(value);
    if (!object)
        return std::nullopt;
    const JSONObject& o = *object;
    NativeSharedLibraryRow row;

    const auto id = wire::nonEmptyString(wire::field(o, u"id"_s));
    // A role that isn't a string and a string that names no known role both end as an empty
    // optional, so an unknown role fails the row.
    const auto role = wire::string(wire::field(o, u"role"_s)).and_then(enumFromRaw<NativeSharedRole>);
    const auto generation = wire::whole(wire::field(o, u"generation"_s), 1);
    if (!id || !role || !generation)
        return std::nullopt;
    row.id = *id;
    row.role = *role;
    row.generation = *generation;

    // Each helper writes straight into the row, and the chain stops at the first failure.
    if (!nullableString(o, u"wrappedKey"_s, row.wrappedKey) || !nullableUserId(o, u"wrappedBy"_s, row.wrappedBy)
        || !nullableString(o, u"wrappedByKeyId"_s, row.wrappedByKeyId) || !nullableString(o, u"metaCt"_s, row.metaCt)
        || !nullableUserId(o, u"metaAuthorId"_s, row.metaAuthorId) || !nullableString(o, u"folderId"_s, row.folderId))
        return std::nullopt;

    const auto joinedAt = wire::string(wire::field(o, u"joinedAt"_s));
    const auto lastSeq = wire::whole(wire::field(o, u"lastSeq"_s), 0);
    const auto updatedAt = wire::string(wire::field(o, u"updatedAt"_s));
    if (!joinedAt || !lastSeq || !updatedAt || !nullableString(o, u"deletedAt"_s, row.deletedAt))
        return std::nullopt;
    row.joinedAt = *joinedAt;
    row.lastSeq = *lastSeq;
    row.updatedAt = *updatedAt;

    const auto access = wire::string(wire::field(o, u"access"_s)).and_then(enumFromRaw<NativeSharedAccess>);
    const auto allowed = wire::boolean(wire::field(o, u"listenAndAnalysisAllowed"_s));
    if (!access || !allowed)
        return std::nullopt;
    row.access = *access;
    row.listenAndAnalysisAllowed = *allowed;

    // The key must be there. Null leaves the name empty, while an object must carry a string name:
    // {"sharedBy": null} passes and {"sharedBy": {}} fails the row.
    const JSONValue* sharedBy = wire::field(o, u"sharedBy"_s);
    if (!sharedBy)
        return std::nullopt;
    if (!sharedBy->isNull()) {
        const JSONObject* by = wire::object(sharedBy);
        row.sharedByName = by ? wire::string(wire::field(*by, u"name"_s)) : std::nullopt;
        if (!row.sharedByName)
            return std::nullopt;
    }

    // A missing or mistyped flag counts as false instead of failing the row, unlike every other
    // field.
    row.rotationRequired = wire::boolean(wire::field(o, u"rotationRequired"_s)).value_or(false);
    return row;
}
