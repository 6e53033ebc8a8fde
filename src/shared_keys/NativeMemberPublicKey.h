#pragma once

#include <QByteArray>

// A member's raw 32-byte X25519 identity public key. A struct of its own because a task's result may not
// be a bare byte array: GCC 12 cannot compare the awaited handle when the result's type compares with
// anything.
struct NativeMemberPublicKey {
    QByteArray bytes;
};
