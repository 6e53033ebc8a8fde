#pragma once

#include "crypto/E2EEError.h"
#include "crypto/E2EEKey.h"

#include <QByteArray>
#include <QByteArrayView>

#include <expected>
#include <memory>
#include <optional>

struct evp_pkey_st;

// The P-256 key-agreement key one device makes for one pairing. The private half never leaves the value
// (copies share it); OpenSSL clears it when the last copy goes away.
class E2EEPairingPrivateKey {
public:
    static constexpr qsizetype PublicKeyLength = 65;
    static constexpr qsizetype SharedSecretLength = 32;

    // A fresh key from the system generator; stops the process when the generator fails.
    static E2EEPairingPrivateKey generate();
    // The key of a given 32-byte private scalar (known-answer tests); nothing for a scalar out of range.
    static std::optional<E2EEPairingPrivateKey> fromPrivateScalar(QByteArrayView scalar);

    // The uncompressed X9.63 point: 0x04, x, y.
    QByteArray publicKey() const;

    // ECDH with the other device's public key: the 32-byte x coordinate of the shared point. The caller wipes
    // it (E2EEBytes::wipe) once used. The key must have the pairing form and lie on the curve.
    std::expected<QByteArray, E2EEError> sharedSecret(QByteArrayView otherPublicKey) const;

    // The key both devices seal and open the pairing envelope under: HKDF-SHA256 of the shared secret, empty
    // salt, the pairing label as info; keyId is what the envelope carries (the account key's id).
    std::expected<E2EEKey, E2EEError> wrapKey(QByteArrayView otherPublicKey, const QByteArray& keyId) const;

private:
    explicit E2EEPairingPrivateKey(std::shared_ptr<evp_pkey_st> key)
        : m_key(std::move(key))
    {}

    std::shared_ptr<evp_pkey_st> m_key;
};
