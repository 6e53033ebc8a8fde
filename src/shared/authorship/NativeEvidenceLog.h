#pragma once

#include "shared/authorship/NativeAttributionEvidence.h"

#include <QList>
#include <QSet>

// The engine's log of authorship evidence, each distinct entry once, in the order first added. Kept with
// the engine's local record.
struct NativeEvidenceLog {
    QList<NativeAttributionEvidence> entries;
    QSet<NativeAttributionEvidence> seen;
    qint64 version = 0; // raised by one per accepted entry

    // Takes the evidence when the actor is an actor id and it is snapshot evidence or names an author;
    // an entry already held is not taken again.
    void add(const QString& actor, const QString& authorId, bool snapshot);
};
