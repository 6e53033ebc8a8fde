#pragma once

#include "crypto/E2EEKey.h"

#include <QByteArray>

// A shared script's document key: its generation (1 or more), the key, and the key's id as envelope
// headers name it.
struct NativeSharedDocumentKey {
    qint64 generation;
    E2EEKey key;
    QByteArray keyId;
};
