/*
 * Wraps OpenSSL's raw-key calls so that callers handle only 32-byte arrays and E2EEError values.
 * privateKey() turns raw bytes into a key object that already carries its public half, and
 * sharedSecret() takes such an object and a peer's bytes through one derivation. A wrong size, a
 * refusal by the library and a low-order peer all come back with reason key and differ only in
 * their message. Where a failed library call is returned as an error, OpenSSL's error queue is
 * cleared first, so later code on the thread does not read a stale entry.
 */
#include "crypto/E2EEX25519.h"

#include "crypto/E2EEBytes.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/proverr.h>

using namespace Qt::StringLiterals;

namespace E2EEX25519 {

namespace {

E2EEError keyError(QString message)
{
    return E2EEError{E2EEError::Reason::key, std::move(message)};
}

E2EEError wrongSize(const char* which, qsizetype actual)
{
    return keyError(
        u"An X25519 %1 key is %2 bytes, not %3."_s.arg(QLatin1StringView(which)).arg(KeyLength).arg(actual));
}

E2EEError lowOrderPoint()
{
    return keyError(u"That X25519 public key is a low-order point."_s);
}

// Every byte ORed together, with no early exit; an empty secret counts as all zeros.
bool allZero(QByteArrayView bytes)
{
    // The running time depends on the length alone, not on where the first non-zero byte of a
    // secret lies.
    unsigned char any = 0;
    for (const char byte : bytes)
        any |= static_cast<unsigned char>(byte);
    return any == 0;
}

// Takes over the caller's reference. A null key gives a pointer that tests false, so callers wrap
// first and check afterwards.
std::shared_ptr<EVP_PKEY> owned(EVP_PKEY* key)
{
    return std::shared_ptr<EVP_PKEY>(key, EVP_PKEY_free);
}

} // namespace

QByteArray PrivateKey::raw() const
{
    QByteArray bytes(KeyLength, Qt::Uninitialized);
    size_t length = size_t(bytes.size());
    // length goes in as the room in the buffer and comes back as the bytes written, hence the
    // second test.
    if (EVP_PKEY_get_raw_private_key(m_key.get(), reinterpret_cast<unsigned char*>(bytes.data()), &length) != 1
        || length != size_t(KeyLength))
        qFatal("X25519 could not give back a private key it holds.");
    return bytes;
}

std::expected<PrivateKey, E2EEError> privateKey(QByteArrayView raw)
{
    if (raw.size() != KeyLength)
        return std::unexpected(wrongSize("private", raw.size()));
    PrivateKey key;
    key.m_key = owned(EVP_PKEY_new_raw_private_key(
        EVP_PKEY_X25519, nullptr, reinterpret_cast<const unsigned char*>(raw.data()), size_t(KeyLength)));
    key.m_publicKey = QByteArray(KeyLength, Qt::Uninitialized);
    size_t length = size_t(KeyLength);
    // The null test must stay first: it keeps the public-key call from running on a key that was
    // never made.
    if (!key.m_key
        || EVP_PKEY_get_raw_public_key(key.m_key.get(), reinterpret_cast<unsigned char*>(key.m_publicKey.data()),
                                       &length)
            != 1
        || length != size_t(KeyLength)) {
        ERR_clear_error();
        return std::unexpected(keyError(u"X25519 refused that private key."_s));
    }
    return key;
}

std::expected<QByteArray, E2EEError> sharedSecret(const PrivateKey& privateKey, QByteArrayView peerPublicKey)
{
    if (peerPublicKey.size() != KeyLength)
        return std::unexpected(wrongSize("public", peerPublicKey.size()));
    const auto refused = [] {
        ERR_clear_error();
        return std::unexpected(keyError(u"X25519 refused that public key."_s));
    };
    const auto peer = owned(EVP_PKEY_new_raw_public_key(
        EVP_PKEY_X25519, nullptr, reinterpret_cast<const unsigned char*>(peerPublicKey.data()), size_t(KeyLength)));
    // A default-constructed PrivateKey holds no key; the context is then null and the call ends in
    // refused().
    const std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(
        privateKey.m_key ? EVP_PKEY_CTX_new_from_pkey(nullptr, privateKey.m_key.get(), nullptr) : nullptr,
        EVP_PKEY_CTX_free);
    if (!peer || !context || EVP_PKEY_derive_init(context.get()) != 1
        || EVP_PKEY_derive_set_peer(context.get(), peer.get()) != 1)
        return refused();
    QByteArray secret(KeyLength, '\0');
    size_t length = size_t(KeyLength);
    if (EVP_PKEY_derive(context.get(), reinterpret_cast<unsigned char*>(secret.data()), &length) != 1) {
        // The library refuses to hand out an all-zero secret itself; that is the low-order case, not a broken key.
        const bool lowOrder = ERR_GET_REASON(ERR_peek_last_error()) == PROV_R_FAILED_DURING_DERIVATION;
        ERR_clear_error();
        E2EEBytes::wipe(secret);
        if (lowOrder)
            return std::unexpected(lowOrderPoint());
        return std::unexpected(keyError(u"X25519 refused that public key."_s));
    }
    if (length != size_t(KeyLength)) {
        E2EEBytes::wipe(secret);
        return refused();
    }
    // Catches the same low-order case when the derivation reports success but yields 32 zero
    // bytes.
    if (allZero(secret)) {
        E2EEBytes::wipe(secret);
        return std::unexpected(lowOrderPoint());
    }
    return secret;
}

} // namespace E2EEX25519
