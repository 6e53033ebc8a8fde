#include "service/encryption/NativePairing.h"

#include "service/NativeJSONFields.h"

using namespace Qt::StringLiterals;
using NativeJSONFields::optionalText;
using NativeJSONFields::requiredText;

std::optional<NativePairing> NativePairing::read(const JSONValue& value)
{
    const JSONObject* object = value.as<JSONObject>();
    if (!object)
        return std::nullopt;
    auto id = requiredText(*object, u"id"_s);
    auto commitment = optionalText(*object, u"commitment"_s);
    auto approverPublicKey = optionalText(*object, u"approverPublicKey"_s);
    auto requesterPublicKey = optionalText(*object, u"requesterPublicKey"_s);
    // The requesting device sends its key as "publicKey"; a service may answer it back under that name.
    auto publicKey = optionalText(*object, u"publicKey"_s);
    auto nonce = optionalText(*object, u"nonce"_s);
    auto wrappedAmk = optionalText(*object, u"wrappedAmk"_s);
    auto status = optionalText(*object, u"status"_s);
    auto expiresAt = optionalText(*object, u"expiresAt"_s);
    if (!id || !commitment || !approverPublicKey || !requesterPublicKey || !publicKey || !nonce || !wrappedAmk
        || !status || !expiresAt)
        return std::nullopt;
    return NativePairing{std::move(*id),
                         std::move(*commitment),
                         std::move(*approverPublicKey),
                         *requesterPublicKey ? std::move(*requesterPublicKey) : std::move(*publicKey),
                         std::move(*nonce),
                         std::move(*wrappedAmk),
                         std::move(*status),
                         std::move(*expiresAt)};
}
