#pragma once

#include "automerge/AutomergeChangeHash.h"

#include <QByteArray>
#include <QString>

// One change chunk of a delivered batch, as authorship reads it: its bytes, its actor (hexadecimal) and
// its hash.
struct NativeRowChange {
    QByteArray chunk;
    QString actor;
    AutomergeChangeHash hash;

    friend bool operator==(const NativeRowChange&, const NativeRowChange&) = default;
};
