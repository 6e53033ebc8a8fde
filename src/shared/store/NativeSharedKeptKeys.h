#pragma once

#include "shared/store/NativeSharedSealedKey.h"

#include <QList>
#include <QSet>

// What the store keeps of one script's document keys.
struct NativeSharedKeptKeys {
    QList<NativeSharedSealedKey> boxes; // usable keys, by generation ascending
    QSet<qint64> damaged;               // generations whose file is there but cannot be used
    bool holdsAny = false;              // any key file at all, usable or not

    friend bool operator==(const NativeSharedKeptKeys&, const NativeSharedKeptKeys&) = default;
};
