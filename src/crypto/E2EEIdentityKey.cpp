/*
 * Creates X25519 identity key pairs and recovers their private half from a sealed envelope.
 * Creation draws random bytes, derives the public key and seals the bytes; opening rebuilds the
 * same wrapping key and context, decrypts, and compares the public key it derives with the one it
 * was given. Both need the public key before they can build the context.
 */
#include "crypto/E2EEIdentityKey.h"

#include "crypto/E2EEAccountKey.h"
#include "crypto/E2EEBytes.h"
#include "crypto/E2EEDigest.h"
#include "crypto/E2EEEnvelope.h"
#include "crypto/E2EEKey.h"
#include "crypto/E2EELabels.h"
#include "crypto/E2EERandom.h"

#include <QScopeGuard>

using namespace Qt::StringLiterals;

namespace E2EEIdentityKey {

namespace {

// Every identity key of one account is sealed under this key; the context tells them apart.
E2EEKey wrappingKey(const E2EEAccountKey& account)
{
    return account.derivedKey(E2EELabels::identityKeyWrap);
}

E2EEContext context(const QString& userId, QByteArrayView publicKey)
{
    E2EEContext context;
    context.kind = E2EEEnvelopeKind::identityKey;
    context.userId = userId;
    // The object id comes from the public key, so a sealed key presented with another public key
    // fails to authenticate.
    context.objectId = E2EEBytes::base64URL(keyId(publicKey));
    return context;
}

} // namespace

QByteArray keyId(QByteArrayView publicKey)
{
    return E2EEDigest::sha256(publicKey).first(KeyIdLength);
}

std::expected<Created, E2EEError> create(const E2EEAccountKey& account, const QString& userId)
{
    QByteArray raw = E2EERandom::bytes(E2EEX25519::KeyLength);
    auto privateKey = E2EEX25519::privateKey(raw);
    if (!privateKey) {
        E2EEBytes::wipe(raw);
        return std::unexpected(privateKey.error());
    }
    const QByteArray publicKey = privateKey->publicKey();
    // Compression and padding are both off: the payload is a fixed 32 bytes, so its length tells
    // nothing. The envelope comes to 32 + 32 + 16 = 80 bytes.
    auto sealed = E2EEEnvelope::seal(raw, wrappingKey(account), context(userId, publicKey), false, false);
    E2EEBytes::wipe(raw);
    if (!sealed)
        return std::unexpected(sealed.error());
    return Created{*privateKey, publicKey, keyId(publicKey), *sealed};
}

std::expected<E2EEX25519::PrivateKey, E2EEError> open(QByteArrayView sealed, const E2EEAccountKey& account,
                                                      const QString& userId, QByteArrayView publicKey)
{
    // keyId hashes input of any length, so without this check a wrong size would show up as an
    // authentication failure.
    if (publicKey.size() != E2EEX25519::KeyLength)
        return std::unexpected(
            E2EEError{E2EEError::Reason::key, u"An identity public key is %1 bytes."_s.arg(E2EEX25519::KeyLength)});
    auto opened = E2EEEnvelope::open(sealed, wrappingKey(account), context(userId, publicKey));
    if (!opened)
        return std::unexpected(opened.error());
    QByteArray plaintext = std::move(*opened);
    // Covers the returns below, including the successful one.
    const auto wipe = qScopeGuard([&] { E2EEBytes::wipe(plaintext); });
    if (plaintext.size() != E2EEX25519::KeyLength)
        return std::unexpected(E2EEError{E2EEError::Reason::malformed,
                                         u"A sealed identity key holds %1 bytes."_s.arg(E2EEX25519::KeyLength)});
    auto privateKey = E2EEX25519::privateKey(plaintext);
    if (!privateKey)
        return std::unexpected(privateKey.error());
    // The context holds just 16 bytes of the public key's hash; this compares the whole key.
    if (!E2EEBytes::equal(privateKey->publicKey(), publicKey))
        return std::unexpected(E2EEError{E2EEError::Reason::check,
                                         u"The sealed identity key is not the private half of this public key."_s});
    return *privateKey;
}

} // namespace E2EEIdentityKey
