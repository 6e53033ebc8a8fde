#pragma once

#include "shared/authorship/NativeAttributionEvidence.h"

#include <QList>
#include <QSet>

// The authorship evidence of one open script, in the order added; `version` rises by one per entry.
struct NativeEvidenceLog {
    QList<NativeAttributionEvidence> entries;
    QSet<NativeAttributionEvidence> seen;
    qint64 version = 0;
};
