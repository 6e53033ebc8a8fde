#pragma once

#include <QHashFunctions>
#include <QString>

// A statement that changes of an actor reached this copy from a user: as change rows that user posted
// (or this engine's own changes), or, with `snapshot`, inside a snapshot that user sealed.
struct NativeAttributionEvidence {
    QString actor;    // lowercase hexadecimal actor id
    QString authorId; // may be empty only for snapshot evidence
    bool snapshot = false;

    friend bool operator==(const NativeAttributionEvidence&, const NativeAttributionEvidence&) = default;
};

inline size_t qHash(const NativeAttributionEvidence& evidence, size_t seed = 0)
{
    return qHashMulti(seed, evidence.actor, evidence.authorId, evidence.snapshot);
}
