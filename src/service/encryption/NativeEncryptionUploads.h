#pragma once

#include "platform/JSONValue.h"

#include <QString>

#include <optional>

// A new unlock method for the encryption account. Absent members are left out, never written as null.
struct NativeEncryptionMethodUpload {
    QString kind;                        // "kind": "passkey", "recovery-key" or "icloud"
    std::optional<QString> wrapped;      // "wrapped"
    std::optional<QString> credentialId; // "credentialId"
    std::optional<QString> prfSalt;      // "prfSalt"

    JSONObject json() const;

    friend bool operator==(const NativeEncryptionMethodUpload&, const NativeEncryptionMethodUpload&) = default;
};

// The first setup: the new account key's id and check value with the first unlock method.
struct NativeEncryptionEnrollment {
    QString amkId;                       // "amkId"
    QString amkCheck;                    // "amkCheck"
    NativeEncryptionMethodUpload method; // "method"

    JSONObject json() const;

    friend bool operator==(const NativeEncryptionEnrollment&, const NativeEncryptionEnrollment&) = default;
};
