#pragma once

#include "crypto/E2EEX25519.h"

#include <QByteArray>
#include <QString>

#include <memory>

class QDebug;

// The writer's identity key pair as the identity requests hand it out. Immutable; copies share one pair,
// so passing it by value is cheap. (A value rather than a pointer: a std::expected of a pointer can't be
// co_awaited with this compiler.) Its text forms name the key id and version only, never either half of
// the key.
class NativeIdentityKeyPair {
public:
    NativeIdentityKeyPair(QString userId, QByteArray publicKey, QByteArray keyId, E2EEX25519::PrivateKey privateKey,
                          qint64 version);

    const QString& userId() const { return m_data->userId; }
    // 32 raw bytes.
    const QByteArray& publicKey() const { return m_data->publicKey; }
    // E2EEIdentityKey::keyId of the public key: 16 bytes.
    const QByteArray& keyId() const { return m_data->keyId; }
    const E2EEX25519::PrivateKey& privateKey() const { return m_data->privateKey; }
    // The version the service gave the published record.
    qint64 version() const { return m_data->version; }

    // "NativeIdentityKeyPair(keyId: <base64url>, version: <n>)".
    QString description() const;
    // Whether both are copies of one pair.
    bool isSame(const NativeIdentityKeyPair& other) const { return m_data == other.m_data; }

private:
    struct Data {
        QString userId;
        QByteArray publicKey;
        QByteArray keyId;
        E2EEX25519::PrivateKey privateKey;
        qint64 version = 0;
    };
    std::shared_ptr<const Data> m_data;
};

QDebug operator<<(QDebug debug, const NativeIdentityKeyPair& pair);
