#pragma once

#include "crypto/E2EEError.h"
#include "crypto/E2EEX25519.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <expected>

class E2EEAccountKey;

// A writer's identity key: an X25519 key pair whose public half other writers send script keys to and
// compare safety codes with. The private half is kept at the service sealed under a key derived from the
// account key, bound to its owner and to its own public key, so any of the writer's unlocked computers can
// recover it and nobody else can.
namespace E2EEIdentityKey {

inline constexpr qsizetype KeyIdLength = 16;

struct Created {
    E2EEX25519::PrivateKey privateKey;
    QByteArray publicKey; // 32 raw bytes
    QByteArray keyId;     // 16 bytes
    QByteArray sealed;    // the sealed private key's envelope bytes
};

// A new key pair with its private half sealed for the service.
std::expected<Created, E2EEError> create(const E2EEAccountKey& account, const QString& userId);

// The private half of the published public key, checked to belong to it.
std::expected<E2EEX25519::PrivateKey, E2EEError> open(QByteArrayView sealed, const E2EEAccountKey& account,
                                                      const QString& userId, QByteArrayView publicKey);

// The first 16 bytes of SHA-256 over the public key's bytes, nothing else hashed.
QByteArray keyId(QByteArrayView publicKey);

} // namespace E2EEIdentityKey
