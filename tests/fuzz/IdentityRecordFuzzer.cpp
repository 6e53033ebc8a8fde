// Reads arbitrary bytes as the service's identity key answer and opens whatever reads as a record, for a
// fixed writer and account key: nothing may crash, and a pair that opens must hold its own public key and
// key id. The same bytes, XORed onto the three decoded fields of an authentic record, must keep it from
// opening unless they change nothing: that way the fuzzer reaches the envelope and the key checks, not only
// the base64url reader.

#include "shared_keys/NativeIdentitySession.h"

#include "crypto/E2EEAccountKey.h"
#include "crypto/E2EEBytes.h"
#include "crypto/E2EEIdentityKey.h"
#include "platform/JsonReader.h"
#include "service/NativeSharedMember.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

const QString UserId = QStringLiteral("user-fuzz");

// Made for UserId under the account key of 32 bytes 0x41.
const NativeIdentityKeyRecord authentic{
    QStringLiteral("xqvCqqxKC3Hz9620z5py1Pe-PaSyRF5oi48GfmYWFCc"), QStringLiteral("MuPcmEtL4VujI3v4DcjYbQ"),
    QStringLiteral("AQEMAKni3aPe-WYyrJDi8gnDIENaIuAjg6ZWqba6-GOAWjmfYERNUH2S3j2wjh3kCZE5wlwoUMcH3Yb0KEwHflsCJAizdbaE"
                   "p6LaKgrD8tY"),
    3};

const E2EEAccountKey& account()
{
    static const E2EEAccountKey key = *E2EEAccountKey::fromRawRepresentation(QByteArray(32, '\x41'));
    return key;
}

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Whether the record opened to a pair; a pair must be what its record says.
bool opens(const NativeIdentityKeyRecord& record)
{
    const auto opened = NativeIdentitySession::open(record, UserId, account());
    if (!opened)
        return false;
    const auto* pair = std::get_if<NativeIdentityKeyPair>(&*opened);
    if (!pair)
        return false;
    check(pair->publicKey() == pair->privateKey().publicKey());
    check(pair->keyId() == E2EEIdentityKey::keyId(pair->publicKey()));
    check(E2EEBytes::base64URL(pair->keyId()) == E2EEBytes::base64URL(*E2EEBytes::data(record.keyId)));
    check(pair->version() == record.version && pair->userId() == UserId);
    return true;
}

// XORs the input onto the bytes from `offset`; whether any byte changed.
bool patch(QByteArray& bytes, QByteArrayView input, qsizetype& offset)
{
    bool changed = false;
    for (qsizetype i = 0; i < bytes.size() && offset < input.size(); ++i, ++offset) {
        bytes[i] = char(bytes[i] ^ input[offset]);
        changed = changed || input[offset] != 0;
    }
    return changed;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool authenticOpens = opens(authentic);
    check(authenticOpens);

    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const auto value = JsonReader::read(bytes)) {
        if (const auto record = NativeIdentityKeyRecord::read(&*value))
            opens(*record);
        if (const JSONObject* object = value->as<JSONObject>()) {
            const auto member = object->constFind(QStringLiteral("identityKey"));
            if (member != object->cend()) {
                if (const auto record = NativeIdentityKeyRecord::read(&*member))
                    opens(*record);
            }
        }
    }

    QByteArray publicKey = *E2EEBytes::data(authentic.publicKey);
    QByteArray keyId = *E2EEBytes::data(authentic.keyId);
    QByteArray sealed = *E2EEBytes::data(authentic.sealedPrivateKey);
    qsizetype offset = 0;
    const bool changedSealed = patch(sealed, bytes, offset);
    const bool changedKeyId = patch(keyId, bytes, offset);
    const bool changedPublicKey = patch(publicKey, bytes, offset);
    const NativeIdentityKeyRecord patched{E2EEBytes::base64URL(publicKey), E2EEBytes::base64URL(keyId),
                                          E2EEBytes::base64URL(sealed), authentic.version};
    check(opens(patched) == !(changedSealed || changedKeyId || changedPublicKey));
    return 0;
}
