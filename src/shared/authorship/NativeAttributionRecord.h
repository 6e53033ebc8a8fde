#pragma once

#include "shared/authorship/NativeAttributionEvidence.h"

#include <QList>
#include <QString>

// The authorship part of a local record: the evidence and the heads the writer had seen.
struct NativeAttributionRecord {
    QList<NativeAttributionEvidence> evidence;
    QList<QString> seenHeads; // change hashes as text

    friend bool operator==(const NativeAttributionRecord&, const NativeAttributionRecord&) = default;
};
