#pragma once

#include <QString>

#include <optional>

// A member's identity key that replaced an earlier trusted one and is not verified yet.
struct NativeKeyChange {
    QString userId;
    QString keyId;     // canonical: unpadded base64url of 16 bytes
    QString publicKey; // canonical: unpadded base64url of 32 bytes
    qint64 version = 1;
    qint64 replacedAt = 0;             // milliseconds since 1970
    std::optional<QString> documentId; // the script in which the new key was seen
    bool dismissed = false;

    friend bool operator==(const NativeKeyChange&, const NativeKeyChange&) = default;
};
