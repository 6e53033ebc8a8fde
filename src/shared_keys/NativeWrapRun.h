#pragma once

#include "shared_keys/NativeHeldWrap.h"

#include <QList>

// What one key-wrap run did. A run never fails: its counts say what went wrong.
struct NativeWrapRun {
    qint64 wrapped = 0;         // boxes uploaded
    QList<NativeHeldWrap> held; // waiting members not served, in the order they were decided
    qint64 failed = 0;          // waiting members neither served nor held, tried again by a later run
    qint64 uploadFailed = 0;    // the part of `failed` whose boxes were built but not uploaded

    friend bool operator==(const NativeWrapRun&, const NativeWrapRun&) = default;
};
