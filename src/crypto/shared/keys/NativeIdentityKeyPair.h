#pragma once

#include "crypto/E2EEX25519.h"

#include <QByteArray>
#include <QString>

class QDebug;

// The writer's identity key pair as the identity requests hand it out: immutable, shared by pointer
// (std::shared_ptr<const NativeIdentityKeyPair>). Its text forms name the key id and version only, never
// either half of the key.
class NativeIdentityKeyPair {
public:
    NativeIdentityKeyPair(QString userId, QByteArray publicKey, QByteArray keyId, E2EEX25519::PrivateKey privateKey,
                          qint64 version);

    NativeIdentityKeyPair(const NativeIdentityKeyPair&) = delete;
    NativeIdentityKeyPair& operator=(const NativeIdentityKeyPair&) = delete;

    const QString& userId() const { return m_userId; }
    // 32 raw bytes.
    const QByteArray& publicKey() const { return m_publicKey; }
    // E2EEIdentityKey::keyId of the public key: 16 bytes.
    const QByteArray& keyId() const { return m_keyId; }
    const E2EEX25519::PrivateKey& privateKey() const { return m_privateKey; }
    // The version the service gave the published record.
    qint64 version() const { return m_version; }

    // "NativeIdentityKeyPair(keyId: <base64url>, version: <n>)".
    QString description() const;

private:
    const QString m_userId;
    const QByteArray m_publicKey;
    const QByteArray m_keyId;
    const E2EEX25519::PrivateKey m_privateKey;
    const qint64 m_version;
};

QDebug operator<<(QDebug debug, const NativeIdentityKeyPair& pair);
