/*
 * Reads the service's JSON answers about the encryption account into plain records and maps its
 * states and method kinds to and from their wire texts. Reading is all or nothing: a reader checks
 * the members it needs before it builds a record, and an account is refused when one of its
 * methods is. Failure is an empty optional without a reason.
 */
#include "service/encryption/NativeEncryptionAccount.h"

#include "platform/JsonFields.h"

using namespace Qt::StringLiterals;

QString NativeEncryptionAccount::wireName(State state)
{
    switch (state) {
    case State::none:
        return u"none"_s;
    case State::migrating:
        return u"migrating"_s;
    case State::encrypted:
        return u"encrypted"_s;
    }
    return {};
}

std::optional<NativeEncryptionAccount::State> NativeEncryptionAccount::stateFrom(const QString& text)
{
    // Searching through wireName() keeps both directions on one table. A new state has to join
    // this list too, or its text reads as unknown. The match is exact, so "None" finds nothing.
    for (State state : {State::none, State::migrating, State::encrypted}) {
        if (text == wireName(state))
            return state;
    }
    return std::nullopt;
}

QString NativeEncryptionAccount::wireName(Method::Kind kind)
{
    switch (kind) {
    case Method::Kind::passkey:
        return u"passkey"_s;
    case Method::Kind::recoveryKey:
        return u"recovery-key"_s;
    case Method::Kind::iCloudKeychain:
        return u"icloud"_s;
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
    auto id = JsonFields::string(*object, u"id"_s);
    auto kind = JsonFields::string(*object, u"kind"_s);
    // The optional members have two levels: the outer one is empty for a value of the wrong type,
    // the inner one for an absent value. Only the outer level is tested below.
    auto label = JsonFields::optionalString(*object, u"label"_s);
    auto createdAt = JsonFields::optionalString(*object, u"createdAt"_s);
    auto credentialId = JsonFields::optionalString(*object, u"credentialId"_s);
    auto prfSalt = JsonFields::optionalString(*object, u"prfSalt"_s);
    if (!id || !kind || !label || !createdAt || !credentialId || !prfSalt)
        return std::nullopt;
    // The kind stays as text, so a method of an unknown kind is still read and counted.
    return Method{std::move(*id),        std::move(*kind),         std::move(*label),
                  std::move(*createdAt), std::move(*credentialId), std::move(*prfSalt)};
}

std::optional<NativeEncryptionAccount> NativeEncryptionAccount::read(const JSONValue& value)
{
    const JSONObject* object = value.as<JSONObject>();
    if (!object)
        return std::nullopt;
    const auto stateText = JsonFields::string(*object, u"state"_s);
    const auto state = stateText ? stateFrom(*stateText) : std::nullopt;
    auto amkId = JsonFields::optionalString(*object, u"amkId"_s);
    auto amkCheck = JsonFields::optionalString(*object, u"amkCheck"_s);
    const auto methods = JsonFields::optionalArray(*object, u"methods"_s);
    if (!state || !amkId || !amkCheck || !methods)
        return std::nullopt;

    NativeEncryptionAccount account{*state, std::move(*amkId), std::move(*amkCheck), {}};
    // A null pointer here means the list was absent or null, which leaves the methods empty.
    if (const JSONArray* list = *methods) {
        account.methods.reserve(list->size());
        for (const JSONValue& entry : *list) {
            auto method = Method::read(entry);
            // Skipping a bad method instead would make the account look as if it had fewer ways to
            // unlock it.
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
    auto wrapped = JsonFields::string(*object, u"wrapped"_s);
    if (!wrapped)
        return std::nullopt;
    return NativeWrappedAccountKey{std::move(*wrapped)};
}

std::optional<NativeWrappedAccountKey> NativeWrappedAccountKey::decoded(QByteArrayView body)
{
    // A body that doesn't parse to an object and an object without the wrapped key give the same
    // empty result.
    const auto object = JsonFields::parsedObject(body);
    return object ? read(*object) : std::nullopt;
}
