#pragma once

#include "shared_keys/NativeHeldWrap.h"
#include "service/NativePendingWraps.h"

#include <QByteArray>
#include <QList>

// The verdict on one script's waiting members: each is sealable, held, or failed (tried again later).
struct NativeWrapDecision {
    struct Sealable {
        NativePendingWrap wrap;
        QByteArray recipient; // the 32-byte identity public key to seal to, as the directory trusts it

        friend bool operator==(const Sealable&, const Sealable&) = default;
    };

    QList<Sealable> sealable;
    QList<NativeHeldWrap> held;
    qint64 failed = 0;

    friend bool operator==(const NativeWrapDecision&, const NativeWrapDecision&) = default;
};
