#include "service/encryption/NativeEncryptionAccount.h"

#include "service/NativeJSONFields.h"

using namespace Qt::StringLiterals;
using NativeJSONFields::optionalText;
using NativeJSONFields::requiredText;

QString NativeEncryptionAccount::wireName(State state)
{
    switch (state) {
    case State::none: return u"none"_s;
    case State::migrating: return u"migrating"_s;
    case State::encrypted: return u"encrypted"_s;
    }
    return {};
}

std::optional<NativeEncryptionAccount::State> NativeEncryptionAccount::stateFrom(const QString& text)
{
    for (State state : {State::none, State::migrating, State::encrypted}) {
        if (text == wireName(state))
            return state;
    }
    return std::nullopt;
}

QString NativeEncryptionAccount::wireName(Method::Kind kind)
{
    switch (kind) {
    case Method::Kind::passkey: return u"passkey"_s;
    case Method::Kind::recoveryKey: return u"recovery-key"_s;
    case Method::Kind::iCloudKeychain: return u"icloud"_s;
    }
    return {};
}

std::optional<NativeEncryptionAccount::Method::Kind> NativeEncryptionAccount::kindFrom(const QString& text)
{
    using Kind = Method::Kind;
    for (Kind kind : {Kind::passkey, Kind::recoveryKey, Kind::iCloudKeychain}) {
        if (text == wireName(kind))
            return kind;
    }
    return std::nullopt;
}

std::optional<NativeEncryptionAccount::Method> NativeEncryptionAccount::Method::read(const JSONValue& value)
{
    const JSONObject* object = value.as<JSONObject>();
    if (!object)
        return std::nullopt;
    auto id = requiredText(*object, u"id"_s);
    auto kind = requiredText(*object, u"kind"_s);
    auto label = optionalText(*object, u"label"_s);
    auto createdAt = optionalText(*object, u"createdAt"_s);
    auto credentialId = optionalText(*object, u"credentialId"_s);
    auto prfSalt = optionalText(*object, u"prfSalt"_s);
    if (!id || !kind || !label || !createdAt || !credentialId || !prfSalt)
        return std::nullopt;
    return Method{std::move(*id), std::move(*kind), std::move(*label), std::move(*createdAt),
                  std::move(*credentialId), std::move(*prfSalt)};
}

std::optional<NativeEncryptionAccount> NativeEncryptionAccount::read(const JSONValue& value)
{
    const JSONObject* object = value.as<JSONObject>();
    if (!object)
        return std::nullopt;
    const auto stateText = requiredText(*object, u"state"_s);
    const auto state = stateText ? stateFrom(*stateText) : std::nullopt;
    auto amkId = optionalText(*object, u"amkId"_s);
    auto amkCheck = optionalText(*object, u"amkCheck"_s);
    if (!state || !amkId || !amkCheck)
        return std::nullopt;

    NativeEncryptionAccount account{*state, std::move(*amkId), std::move(*amkCheck), {}};
    const auto methods = object->constFind(u"methods"_s);
    if (methods != object->cend() && !methods->isNull()) {
        const JSONArray* list = methods->as<JSONArray>();
        if (!list)
            return std::nullopt;
        account.methods.reserve(list->size());
        for (const JSONValue& entry : *list) {
            auto method = Method::read(entry);
            if (!method)
                return std::nullopt;
            account.methods.append(std::move(*method));
        }
    }
    return account;
}

std::optional<NativeWrappedAccountKey> NativeWrappedAccountKey::read(const JSONValue& value)
{
    const JSONObject* object = value.as<JSONObject>();
    if (!object)
        return std::nullopt;
    auto wrapped = requiredText(*object, u"wrapped"_s);
    if (!wrapped)
        return std::nullopt;
    return NativeWrappedAccountKey{std::move(*wrapped)};
}

std::optional<NativeWrappedAccountKey> NativeWrappedAccountKey::decoded(QByteArrayView body)
{
    const auto object = NativeJSONFields::object(body);
    return object ? read(*object) : std::nullopt;
}
