/*
 * Reads one device pairing out of the service's JSON and hands back either a whole value or
 * nothing, with no partial result.
 */
#include "service/encryption/NativePairing.h"

#include "platform/JsonFields.h"

using namespace Qt::StringLiterals;

std::optional<NativePairing> NativePairing::read(const JSONValue& value)
{
    const JSONObject* object = value.as<JSONObject>();
    if (!object)
        return std::nullopt;
    auto id = JsonFields::string(*object, u"id"_s);
    auto commitment = JsonFields::optionalString(*object, u"commitment"_s);
    auto approverPublicKey = JsonFields::optionalString(*object, u"approverPublicKey"_s);
    auto requesterPublicKey = JsonFields::optionalString(*object, u"requesterPublicKey"_s);
    // The requesting device sends its key as "publicKey"; a service may answer it back under that name.
    auto publicKey = JsonFields::optionalString(*object, u"publicKey"_s);
    auto nonce = JsonFields::optionalString(*object, u"nonce"_s);
    auto wrappedAmk = JsonFields::optionalString(*object, u"wrappedAmk"_s);
    auto status = JsonFields::optionalString(*object, u"status"_s);
    auto expiresAt = JsonFields::optionalString(*object, u"expiresAt"_s);
    // The outer optional is empty when a member has the wrong type, the inner one when the member
    // is absent. So an object with only an id passes, while one whose nonce is a number is refused
    // whole.
    if (!id || !commitment || !approverPublicKey || !requesterPublicKey || !publicKey || !nonce || !wrappedAmk
        || !status || !expiresAt)
        return std::nullopt;
    // With both names present, requesterPublicKey wins. publicKey fills in only when the first is
    // absent, yet a publicKey of the wrong type still fails the check above.
    return NativePairing{std::move(*id),
                         std::move(*commitment),
                         std::move(*approverPublicKey),
                         *requesterPublicKey ? std::move(*requesterPublicKey) : std::move(*publicKey),
                         std::move(*nonce),
                         std::move(*wrappedAmk),
                         Vocabulary::optionalWord<NativePairingStatus>(*status),
                         std::move(*expiresAt)};
}
