#pragma once

#include "crypto/E2EEBytes.h"
#include "crypto/E2EEKey.h"

#include <QByteArray>

// A shared script's document key: its generation (1 or more), the key, and the key's id as envelope
// headers name it.
struct NativeSharedDocumentKey {
    qint64 generation;
    E2EEKey key;
    QByteArray keyId;

    // Equal keys, generations and ids; the bytes are compared in constant time.
    friend bool operator==(const NativeSharedDocumentKey& a, const NativeSharedDocumentKey& b)
    {
        // Both byte comparisons run whatever the first answers.
        const int sameKey = E2EEBytes::equal(a.key.key(), b.key.key());
        const int sameId = E2EEBytes::equal(a.keyId, b.keyId);
        return a.generation == b.generation && (sameKey & sameId) != 0;
    }
};
