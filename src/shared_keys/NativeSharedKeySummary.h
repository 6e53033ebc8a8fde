#pragma once

#include <QString>

#include <optional>

// The service's current wrap of a script's key for this member: the generation, and the member key box
// with its sealer when the service holds one for this member.
struct NativeSharedKeySummary {
    qint64 generation = 1;
    std::optional<QString> wrappedKey;     // unpadded base64url
    std::optional<QString> wrappedBy;      // the sealer's user id
    std::optional<QString> wrappedByKeyId; // the sealer's identity key id, unpadded base64url

    friend bool operator==(const NativeSharedKeySummary&, const NativeSharedKeySummary&) = default;
};
