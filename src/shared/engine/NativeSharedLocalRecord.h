#pragma once

#include "shared/authorship/NativeAttributionRecord.h"

#include <QList>
#include <QString>

#include <optional>

// The local record of one shared script: its last sealed snapshot and how far the engine had read the
// service's change log with it.
struct NativeSharedLocalRecord {
    QString documentId;
    qint64 generation = 1; // the key generation that sealed snapshotCt
    qint64 lastSeq = 0;
    qint64 revisionSeen = -1;
    QList<qint64> refusedSeqs; // only rows past the snapshot
    QString snapshotCt;        // base64url of a "shared-snapshot" envelope
    qint64 savedAt = 0;        // milliseconds since 1970
    std::optional<NativeAttributionRecord> attribution;
    // base64url of a "shared-snapshot" envelope of the shown lines at the snapshot's heads (a returning
    // opening shows them instead of reading every line again); empty when none were kept.
    QString shownCt;

    friend bool operator==(const NativeSharedLocalRecord&, const NativeSharedLocalRecord&) = default;
};
