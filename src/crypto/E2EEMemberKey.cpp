/*
 * Boxes a script key so that one recipient can open it and tell which identity key sent it. A box
 * is the ephemeral public key, the sender's public key and an envelope, 32 + 32 + 96 bytes.
 * Sealing joins two X25519 secrets, derives a wrapping key from them and seals the key's raw form;
 * opening reaches the same wrapping key from the recipient's private half. Secrets, salt and
 * context must be put together in the same order on both sides, or the envelope does not
 * authenticate.
 */
#include "crypto/E2EEMemberKey.h"

#include "crypto/E2EEBytes.h"
#include "crypto/E2EEDigest.h"
#include "crypto/E2EEIdentityKey.h"
#include "crypto/E2EELabels.h"
#include "crypto/E2EERandom.h"
#include "crypto/E2EEX25519.h"

#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace E2EEMemberKey {

namespace {

using Reason = E2EEError::Reason;

std::unexpected<E2EEError> failure(Reason reason, QString message)
{
    return std::unexpected(E2EEError{reason, std::move(message)});
}

QByteArrayView info()
{
    return QByteArrayView(E2EELabels::memberKeyWrap.data(), qsizetype(E2EELabels::memberKeyWrap.size()));
}

E2EEContext context(const QString& recipientUserId, const QString& documentId, qint64 generation,
                    const QString& senderUserId)
{
    // The revision field carries the key generation, so a box sealed for generation 3 does not
    // open as generation 4. userId is the recipient; the sender has a field of its own.
    E2EEContext context;
    context.kind = E2EEEnvelopeKind::memberKey;
    context.userId = recipientUserId;
    context.objectId = documentId;
    context.revision = generation;
    context.senderUserId = senderUserId;
    return context;
}

// HKDF over the pairs' X25519 secrets joined in order; the gathered secrets are wiped whatever happens.
std::expected<E2EEKey, E2EEError>
wrappingKey(const std::vector<std::pair<const E2EEX25519::PrivateKey*, QByteArrayView>>& pairs, QByteArrayView salt,
            const QByteArray& keyId)
{
    QByteArray gathered;
    // Reserving the full size, 64 bytes for two pairs, keeps append from reallocating and leaving
    // an unwiped copy of a secret behind.
    gathered.reserve(qsizetype(pairs.size()) * E2EEX25519::KeyLength);
    for (const auto& [privateKey, peerPublicKey] : pairs) {
        auto secret = E2EEX25519::sharedSecret(*privateKey, peerPublicKey);
        if (!secret) {
            E2EEBytes::wipe(gathered);
            return std::unexpected(secret.error());
        }
        gathered.append(*secret);
        E2EEBytes::wipe(*secret);
    }
    QByteArray keyBytes = E2EEDigest::hkdfSHA256(gathered, salt, info(), E2EEKey::KeyLength);
    E2EEBytes::wipe(gathered);
    auto key = E2EEKey::make(keyId, keyBytes);
    E2EEBytes::wipe(keyBytes);
    // make refuses just a wrong key length, and HKDF was asked for exactly KeyLength bytes, so the
    // optional holds a value.
    return *key;
}

// Ties the wrapping key to all three public keys. The order is ephemeral, recipient, sender in
// both directions.
QByteArray salt(QByteArrayView ephemeralPublicKey, QByteArrayView recipientPublicKey, QByteArrayView senderPublicKey)
{
    return ephemeralPublicKey.toByteArray() + recipientPublicKey.toByteArray() + senderPublicKey.toByteArray();
}

} // namespace

std::expected<Header, E2EEError> header(QByteArrayView box)
{
    // An exact length rather than a minimum: the payload is a fixed 48 bytes, sealed without
    // compression or padding.
    if (box.size() != BoxLength)
        return failure(Reason::malformed, u"A member key box is %1 bytes."_s.arg(BoxLength));
    const QByteArrayView envelope = box.sliced(EnvelopeOffset);
    auto parsed = E2EEEnvelope::header(envelope);
    if (!parsed)
        return std::unexpected(parsed.error());
    // Bytes 32 to 63 are the sender's public key. The parts are copied, so the result does not
    // depend on the box staying alive.
    return Header{box.sliced(32, 32).toByteArray(), *parsed, envelope.toByteArray()};
}

std::expected<QByteArray, E2EEError> seal(const E2EEKey& scriptKey, const E2EEX25519::PrivateKey& sender,
                                          QByteArrayView recipientPublicKey, const QString& senderUserId,
                                          const QString& recipientUserId, const QString& documentId, qint64 generation)
{
    if (recipientPublicKey.size() != E2EEX25519::KeyLength)
        return failure(Reason::key, u"An identity public key is %1 bytes."_s.arg(E2EEX25519::KeyLength));
    QByteArray payload = scriptKey.raw();
    // A key made with an id of another length gives a raw form that is not 48 bytes. Refusing it
    // here keeps such a box from being sealed, since openRaw would reject its payload.
    if (payload.size() != E2EEKey::RawLength) {
        E2EEBytes::wipe(payload);
        return failure(Reason::key, u"A shared script's key is %1 bytes, id and key."_s.arg(E2EEKey::RawLength));
    }
    QByteArray ephemeralBytes = E2EERandom::bytes(E2EEX25519::KeyLength);
    const auto ephemeral = E2EEX25519::privateKey(ephemeralBytes);
    // Wiped before the result is checked, so the failing path is covered as well.
    E2EEBytes::wipe(ephemeralBytes);
    if (!ephemeral) {
        E2EEBytes::wipe(payload);
        return std::unexpected(ephemeral.error());
    }
    // The first secret comes from a key pair made for this box alone, the second from the sender's
    // identity key, which ties the box to that sender. The envelope's key id is that of the
    // recipient's identity key, so openRaw can tell a box meant for another key before deriving
    // anything.
    const auto key = wrappingKey({{&*ephemeral, recipientPublicKey}, {&sender, recipientPublicKey}},
                                 salt(ephemeral->publicKey(), recipientPublicKey, sender.publicKey()),
                                 E2EEIdentityKey::keyId(recipientPublicKey));
    if (!key) {
        E2EEBytes::wipe(payload);
        return std::unexpected(key.error());
    }
    auto envelope =
        E2EEEnvelope::seal(payload, *key, context(recipientUserId, documentId, generation, senderUserId), false, false);
    E2EEBytes::wipe(payload);
    if (!envelope)
        return std::unexpected(envelope.error());
    // The layout that header reads back: sender key at offset 32, envelope after both keys.
    return ephemeral->publicKey() + sender.publicKey() + *envelope;
}

std::expected<QByteArray, E2EEError> openRaw(QByteArrayView box, const E2EEX25519::PrivateKey& identity,
                                             QByteArrayView senderPublicKey, const QString& senderUserId,
                                             const QString& recipientUserId, const QString& documentId,
                                             qint64 generation)
{
    const auto parsed = header(box);
    if (!parsed)
        return std::unexpected(parsed.error());
    if (parsed->envelope.kind != E2EEEnvelopeKind::memberKey)
        return failure(Reason::kind,
                       u"Expected a member-key envelope, but this one holds %1."_s.arg(
                           E2EEEnvelopeKinds::label(parsed->envelope.kind)));
    const QByteArray ownKeyId = E2EEIdentityKey::keyId(identity.publicKey());
    if (!E2EEBytes::equal(parsed->envelope.keyId, ownKeyId))
        return failure(Reason::key, u"The member key was sealed to a different identity key."_s);
    // The expected sender key comes from the caller. Without this comparison the box itself would
    // decide whose key it is checked against.
    if (!E2EEBytes::equal(parsed->senderPublicKey, senderPublicKey))
        return failure(Reason::key, u"The member key was sealed by a different identity key than expected."_s);
    const QByteArrayView ephemeralPublicKey = box.first(32);
    // X25519 gives both ends the same secret, so the recipient's private key with the ephemeral
    // public key repeats the first secret from sealing, and with the sender's public key the
    // second. Swapping the pairs would derive another key.
    const auto key = wrappingKey({{&identity, ephemeralPublicKey}, {&identity, parsed->senderPublicKey}},
                                 salt(ephemeralPublicKey, identity.publicKey(), parsed->senderPublicKey), ownKeyId);
    if (!key)
        return std::unexpected(key.error());
    auto payload =
        E2EEEnvelope::open(parsed->envelopeBytes, *key, context(recipientUserId, documentId, generation, senderUserId));
    if (!payload)
        return std::unexpected(payload.error());
    // An authenticated payload can still have the wrong size. open relies on this check when it
    // reads the key without testing it.
    if (payload->size() != E2EEKey::RawLength) {
        E2EEBytes::wipe(*payload);
        return failure(Reason::malformed, u"A member key holds %1 bytes."_s.arg(E2EEKey::RawLength));
    }
    return payload;
}

std::expected<E2EEKey, E2EEError> open(QByteArrayView box, const E2EEX25519::PrivateKey& identity,
                                       QByteArrayView senderPublicKey, const QString& senderUserId,
                                       const QString& recipientUserId, const QString& documentId, qint64 generation)
{
    auto payload = openRaw(box, identity, senderPublicKey, senderUserId, recipientUserId, documentId, generation);
    if (!payload)
        return std::unexpected(payload.error());
    // openRaw lets through 48 bytes and nothing else, so fromRaw gives a key. It has its own copy
    // of the bytes, which allows the payload to be wiped before returning.
    auto key = E2EEKey::fromRaw(*payload);
    E2EEBytes::wipe(*payload);
    return *key;
}

} // namespace E2EEMemberKey
