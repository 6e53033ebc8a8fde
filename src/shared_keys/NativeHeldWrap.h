#pragma once

#include "shared_keys/NativeWrapHold.h"

#include <QHashFunctions>
#include <QString>

// One waiting member of one script whose wrap was held back, and why.
struct NativeHeldWrap {
    QString documentId;
    QString userId;
    NativeWrapHold hold = NativeWrapHold::unauthorized;

    friend bool operator==(const NativeHeldWrap&, const NativeHeldWrap&) = default;
};

inline size_t qHash(const NativeHeldWrap& held, size_t seed = 0)
{
    return qHashMulti(seed, held.documentId, held.userId, static_cast<int>(held.hold));
}
