#pragma once

#include <QString>

#include <optional>

// One kept document key of a shared script, wrapped to this user. The store reads only documentId and
// generation; the rest is the key services' text, kept unchanged.
struct NativeSharedSealedKey {
    QString documentId;
    qint64 generation = 1;
    QString wrappedKey;
    std::optional<QString> wrappedBy;      // the member who wrapped it, when there is one
    std::optional<QString> wrappedByKeyId; // that member's identity key id

    friend bool operator==(const NativeSharedSealedKey&, const NativeSharedSealedKey&) = default;
};
