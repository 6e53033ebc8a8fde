/*
 * Appends evidence to a list that keeps order, with a set beside it answering the duplicate test.
 */
#include "shared/authorship/NativeEvidenceLog.h"

#include "shared/authorship/NativeAttribution.h"

void NativeEvidenceLog::add(const QString& actor, const QString& authorId, bool snapshot)
{
    if (!NativeAttribution::isActorId(actor) || (!snapshot && authorId.isEmpty()))
        return;
    NativeAttributionEvidence evidence{actor, authorId, snapshot};
    if (seen.contains(evidence))
        return;
    // Set and list must grow together, or later duplicates slip through.
    seen.insert(evidence);
    entries.append(evidence);
    ++version;
}
