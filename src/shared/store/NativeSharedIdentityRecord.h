#pragma once

#include <QString>

// The user's identity key as last stored; the store reads only userId.
struct NativeSharedIdentityRecord {
    QString userId;
    QString publicKey;
    QString keyId;
    QString sealedPrivateKey;
    qint64 version = 1;

    friend bool operator==(const NativeSharedIdentityRecord&, const NativeSharedIdentityRecord&) = default;
};
