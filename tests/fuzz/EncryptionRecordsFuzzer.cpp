// The readers of the encryption account's answers: whatever they accept must read back the same once
// written out again, so no member is lost, renamed or taken from the wrong place.
#include "service/encryption/NativeEncryptionResponses.h"

#include "platform/JsonWriter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace Qt::StringLiterals;
using namespace NativeEncryptionResponses;

namespace {

// Stops the process when a round trip loses something, so the fuzzer keeps the input that caused
// it.
void check(bool condition)
{
    if (!condition)
        std::abort();
}

// An absent value leaves its key out instead of writing null or empty text, so that the second
// read meets the same absence and the records can compare equal.
void put(JSONObject& object, const QString& key, const std::optional<QString>& value)
{
    if (value)
        object.insert(key, *value);
}

// The member names are spelled out here, apart from the reader. If the reader took nonce from
// another member, the rewritten object would read back differently and the comparison would fail.
// A field added to the record needs a line here, or an input that sets it will fail the round
// trip.
JSONObject written(const NativePairing& pairing)
{
    JSONObject object{{u"id"_s, pairing.id}};
    put(object, u"commitment"_s, pairing.commitment);
    put(object, u"approverPublicKey"_s, pairing.approverPublicKey);
    put(object, u"requesterPublicKey"_s, pairing.requesterPublicKey);
    put(object, u"nonce"_s, pairing.nonce);
    put(object, u"wrappedAmk"_s, pairing.wrappedAmk);
    put(object, u"status"_s, Vocabulary::optionalText(pairing.status));
    put(object, u"expiresAt"_s, pairing.expiresAt);
    return object;
}

JSONObject written(const NativeEncryptionAccount& account)
{
    JSONObject object{{u"state"_s, NativeEncryptionAccount::wireName(account.state)}};
    put(object, u"amkId"_s, account.amkId);
    put(object, u"amkCheck"_s, account.amkCheck);
    JSONArray methods;
    for (const NativeEncryptionAccount::Method& method : account.methods) {
        // The kind goes out as the text that was read, not as the parsed kind, so a method of an
        // unknown kind also survives the round trip.
        JSONObject entry{{u"id"_s, method.id}, {u"kind"_s, method.kindName}};
        put(entry, u"label"_s, method.label);
        put(entry, u"createdAt"_s, method.createdAt);
        put(entry, u"credentialId"_s, method.credentialId);
        put(entry, u"prfSalt"_s, method.prfSalt);
        methods.append(entry);
        // A kind is known exactly when its text is one of the three.
        check(method.kind().has_value()
              == (method.kindName == u"passkey"_s || method.kindName == u"recovery-key"_s
                  || method.kindName == u"icloud"_s));
    }
    // The list is written even when it is empty, so an account without methods gives "methods":
    // [].
    object.insert(u"methods"_s, methods);
    return object;
}

// Writing must succeed, since the value was built from an answer a reader had accepted. The check
// comes before the dereference, which needs a result.
QByteArray bytes(const JSONValue& value)
{
    const auto text = JsonWriter::write(value, JsonFormat::canonical());
    check(text.has_value());
    return *text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // This view borrows the fuzzer's buffer without copying. Each reader below gets the whole
    // input independently, so one declining does not stop the others.
    const QByteArrayView body(reinterpret_cast<const char*>(data), qsizetype(size));

    // The account's members are written at the top level of the answer, with no enclosing member,
    // unlike the single pairing below.
    if (const auto account = AccountResponse::decoded(body)) {
        const auto again = AccountResponse::decoded(bytes(written(account->account)));
        check(again && again->account == account->account);
    }
    if (const auto pairing = PairingResponse::decoded(body)) {
        const auto again = PairingResponse::decoded(bytes(JSONObject{{u"pairing"_s, written(pairing->pairing)}}));
        check(again && again->pairing == pairing->pairing);
    }
    if (const auto pending = PendingPairingsResponse::decoded(body)) {
        JSONArray list;
        for (const NativePairing& pairing : pending->pairings)
            list.append(written(pairing));
        // Pending pairings are written as a bare array. Comparing the lists also covers their
        // order and length.
        const auto again = PendingPairingsResponse::decoded(bytes(list));
        check(again && again->pairings == pending->pairings);
    }
    if (const auto wrapped = NativeWrappedAccountKey::decoded(body)) {
        const auto again = NativeWrappedAccountKey::decoded(bytes(JSONObject{{u"wrapped"_s, wrapped->wrapped}}));
        // Both results are compared whole, so a second read that fails differs from the successful
        // first one and needs no test of its own.
        check(again == wrapped);
    }
    return 0;
}
