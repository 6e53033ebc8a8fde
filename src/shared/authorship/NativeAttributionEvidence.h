#pragma once

#include <QHashFunctions>
#include <QString>

// Who wrote an actor's changes, as seen on delivery (a row's author) or taken from a snapshot.
struct NativeAttributionEvidence {
    QString actor; // hexadecimal Automerge actor id
    QString authorId;
    bool snapshot = false;

    friend bool operator==(const NativeAttributionEvidence&, const NativeAttributionEvidence&) = default;
};

inline size_t qHash(const NativeAttributionEvidence& evidence, size_t seed = 0)
{
    return qHashMulti(seed, evidence.actor, evidence.authorId, evidence.snapshot);
}
