/*
 * Reads a collaboration notice and the account's collaboration switch from JSON, each yielding a
 * complete value or nothing when a field is missing or malformed.
 */
#include "service/NativeSharedNotice.h"

#include "service/NativeCollaborationWire.h"

using namespace Qt::StringLiterals;
namespace wire = NativeCollaborationWire;

std::optional<NativeSharedNotice> NativeSharedNotice::read(const JSONValue* value)
{
    const JSONObject* o = wire::object(value);
    if (!o)
        return std::nullopt;
    auto id = wire::nonEmptyString(wire::field(*o, u"id"_s));
    // A kind this program doesn't know fails the notice; it is not replaced by the default kind.
    const auto kind = wire::string(wire::field(*o, u"kind"_s)).and_then(enumFromRaw<NativeSharedNoticeKind>);
    auto documentId = wire::string(wire::field(*o, u"documentId"_s));
    auto actorId = wire::userId(wire::field(*o, u"actorId"_s));
    auto createdAt = wire::string(wire::field(*o, u"createdAt"_s));
    if (!id || !kind || !documentId || !actorId || !createdAt)
        return std::nullopt;
    // Filled by position: the last three fields are all strings, so a change of order would
    // compile and mix them up.
    return NativeSharedNotice{std::move(*id), *kind, std::move(*documentId), std::move(*actorId),
                              std::move(*createdAt)};
}

std::optional<NativeCollaborationStatus> NativeCollaborationStatus::read(const JSONValue* value)
{
    const JSONObject* o = wire::object(value);
    if (!o)
        return std::nullopt;
    const auto enabled = wire::boolean(wire::field(*o, u"enabled"_s));
    // Tests whether the flag could be read, not whether it is on; a false flag gives a valid
    // status with enabled off.
    if (!enabled)
        return std::nullopt;
    return NativeCollaborationStatus{*enabled};
}
