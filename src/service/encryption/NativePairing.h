#pragma once

#include "platform/JSONValue.h"

#include <QString>

#include <optional>

// One device pairing as the service reports it. Keys, nonce, commitment and wrapped key are opaque
// text; the service alone decides `status` and `expiresAt`.
struct NativePairing {
    QString id;                                // "id"
    std::optional<QString> commitment;         // "commitment"
    std::optional<QString> approverPublicKey;  // "approverPublicKey", the trusted device's
    std::optional<QString> requesterPublicKey; // "requesterPublicKey", else "publicKey": the new device's
    std::optional<QString> nonce;              // "nonce"
    std::optional<QString> wrappedAmk;         // "wrappedAmk"
    std::optional<QString> status;             // "status", e.g. "declined"
    std::optional<QString> expiresAt;          // "expiresAt", not parsed

    // A pairing object; nothing when "id" is missing or any member is of another type.
    static std::optional<NativePairing> read(const JSONValue& value);

    friend bool operator==(const NativePairing&, const NativePairing&) = default;
};
