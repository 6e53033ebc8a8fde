#pragma once

#include "automerge/AutomergeActorId.h"
#include "automerge/AutomergeChangeHash.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// One change of a document's history.
struct AutomergeChange {
    AutomergeChangeHash hash;
    AutomergeActorId actor;
    quint64 sequence = 0; // 1 for the actor's first change
    quint64 startOp = 0;  // the counter of its first operation
    QDateTime time;       // UTC, whole seconds; the epoch when committed without a time
    std::optional<QString> message;
    QList<AutomergeChangeHash> dependencies; // in stored order
    QByteArray bytes;                        // the change chunk as the library encodes it
};
