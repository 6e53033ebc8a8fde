#pragma once

#include "crypto/E2EEError.h"

#include <QByteArray>
#include <QByteArrayView>

#include <expected>
#include <memory>

typedef struct evp_pkey_st EVP_PKEY;

// Checked X25519: private keys from exactly 32 raw bytes, and key agreement that refuses peer keys of the
// wrong size and low-order points (whose secret is all zeros and so known to anyone).
namespace E2EEX25519 {

inline constexpr qsizetype KeyLength = 32;

// An X25519 private key and its public half. Copies share one key; the library wipes it when the last goes.
class PrivateKey {
public:
    // The 32 raw bytes of the public half.
    const QByteArray& publicKey() const { return m_publicKey; }
    // A copy of the 32 private bytes: the caller wipes it (E2EEBytes::wipe) once used.
    QByteArray raw() const;

private:
    friend std::expected<PrivateKey, E2EEError> privateKey(QByteArrayView raw);
    friend std::expected<QByteArray, E2EEError> sharedSecret(const PrivateKey&, QByteArrayView);

    std::shared_ptr<EVP_PKEY> m_key;
    QByteArray m_publicKey;
};

std::expected<PrivateKey, E2EEError> privateKey(QByteArrayView raw);

// The 32-byte shared secret with the peer's raw public key: the caller wipes it once used.
std::expected<QByteArray, E2EEError> sharedSecret(const PrivateKey& privateKey, QByteArrayView peerPublicKey);

} // namespace E2EEX25519
