/*
 * Equality and hash cover the same two fields, so equal values hash alike and can key a QHash.
 */
#pragma once

#include <QHashFunctions>
#include <QString>

// The identity of one outbox entry.
struct NativeQueuedBatch {
    QString documentId;
    QString batchId;

    friend bool operator==(const NativeQueuedBatch&, const NativeQueuedBatch&) = default;
    friend size_t qHash(const NativeQueuedBatch& batch, size_t seed = 0)
    {
        return qHashMulti(seed, batch.documentId, batch.batchId);
    }
};
