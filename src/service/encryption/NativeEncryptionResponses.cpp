/*
 * Decodes the JSON answers of the encryption calls into account and pairing records. Single
 * records go through one shared template that accepts them wrapped or bare, while the pairing list
 * has its own reader. A body that isn't valid JSON or doesn't fit gives no value, without saying
 * why.
 */
#include "service/encryption/NativeEncryptionResponses.h"

#include "platform/JsonReader.h"

using namespace Qt::StringLiterals;

namespace NativeEncryptionResponses {

namespace {

// The record under `member` when the body is an object holding it, not null; else the whole body.
template<typename Record> std::optional<Record> readWrapped(QByteArrayView body, const QString& member)
{
    const auto document = JsonReader::read(body);
    if (!document)
        return std::nullopt;
    if (const JSONObject* object = document->as<JSONObject>()) {
        const auto inner = object->constFind(member);
        // A missing or null member falls through to reading the whole body. A member that is
        // present decides the result: if it can't be read, the body isn't tried.
        if (inner != object->cend() && !inner->isNull())
            return Record::read(*inner);
    }
    return Record::read(*document);
}

} // namespace

std::optional<AccountResponse> AccountResponse::decoded(QByteArrayView body)
{
    auto account = readWrapped<NativeEncryptionAccount>(body, u"account"_s);
    if (!account)
        return std::nullopt;
    return AccountResponse{std::move(*account)};
}

std::optional<PairingResponse> PairingResponse::decoded(QByteArrayView body)
{
    auto pairing = readWrapped<NativePairing>(body, u"pairing"_s);
    if (!pairing)
        return std::nullopt;
    return PairingResponse{std::move(*pairing)};
}

std::optional<PendingPairingsResponse> PendingPairingsResponse::decoded(QByteArrayView body)
{
    const auto document = JsonReader::read(body);
    if (!document)
        return std::nullopt;
    const JSONArray* list = document->as<JSONArray>();
    if (const JSONObject* object = document->as<JSONObject>()) {
        const auto pairings = object->constFind(u"pairings"_s);
        // An object without the member, or with something other than an array there, ends with no
        // list and is refused.
        list = pairings != object->cend() ? pairings->as<JSONArray>() : nullptr;
    }
    if (!list)
        return std::nullopt;
    PendingPairingsResponse response;
    response.pairings.reserve(list->size());
    for (const JSONValue& entry : *list) {
        auto pairing = NativePairing::read(entry);
        // One unreadable entry rejects the whole answer, so a caller never gets a shortened list.
        // An empty array is still a valid answer with no pairings.
        if (!pairing)
            return std::nullopt;
        response.pairings.append(std::move(*pairing));
    }
    return response;
}

} // namespace NativeEncryptionResponses
