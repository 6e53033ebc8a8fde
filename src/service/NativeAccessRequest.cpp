/*
 * Turns one JSON value from the service into an access request, or into nothing when any part of
 * it does not fit.
 */
#include "service/NativeAccessRequest.h"

#include "service/NativeCollaborationWire.h"

using namespace Qt::StringLiterals;
namespace wire = NativeCollaborationWire;

std::optional<NativeAccessRequest> NativeAccessRequest::read(const JSONValue* value)
{
    const JSONObject* o = wire::object(value);
    if (!o)
        return std::nullopt;
    auto id = wire::nonEmptyString(wire::field(*o, u"id"_s));
    auto requesterId = wire::nonEmptyUserId(wire::field(*o, u"requesterId"_s));
    auto name = wire::string(wire::field(*o, u"name"_s));
    auto email = wire::string(wire::field(*o, u"email"_s));
    const wire::Nullable image = wire::nullableString(*o, u"image"_s);
    auto createdAt = wire::string(wire::field(*o, u"createdAt"_s));
    // One unusable field rejects the whole request. `image` is tested with isValid() and not for a
    // value, because a request may have none.
    if (!id || !requesterId || !name || !email || !image.isValid() || !createdAt)
        return std::nullopt;
    return NativeAccessRequest{std::move(*id),    std::move(*requesterId), std::move(*name),
                               std::move(*email), image.value(),           std::move(*createdAt)};
}
