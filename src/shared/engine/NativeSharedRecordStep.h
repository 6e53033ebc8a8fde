#pragma once

#include "shared/authorship/NativeAttributionRecord.h"

#include <QList>
#include <QString>

#include <optional>

// What one save added to a script's local record without writing the record again: the changes the
// document took in or made since the record (or the step before), sealed, and where the engine then stood
// in the service's log. A record's steps follow it in order; the record is written whole again, and its
// steps dropped, once they hold a share of it (NativeRecordBase::stepsLimit).
struct NativeSharedRecordStep {
    QString documentId;
    // SHA-256 of the record's sealed snapshot (snapshotCt read from base64url), in lowercase hexadecimal:
    // steps of an earlier record are passed over.
    QString recordHash;
    qint64 generation = 1; // the key generation that sealed changesCt
    QString changesCt;     // base64url of a "shared-snapshot" envelope of change chunks; empty for none
    qint64 lastSeq = 0;
    qint64 revisionSeen = -1;
    QList<qint64> refusedSeqs; // only rows past the snapshot
    qint64 savedAt = 0;        // milliseconds since 1970
    std::optional<NativeAttributionRecord> attribution;

    friend bool operator==(const NativeSharedRecordStep&, const NativeSharedRecordStep&) = default;
};
