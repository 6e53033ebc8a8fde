/*
 * Compares row numbers and revisions handed in by the caller and keeps no state, so an answer
 * holds only for the position it was asked about.
 */
#include "shared/engine/NativeSharedLogOrder.h"

#include <algorithm>

namespace NativeSharedLogOrder {

Arrival arrival(qint64 seq, qint64 rowSeq)
{
    if (rowSeq <= seq)
        return Arrival::ignore;
    return rowSeq > seq + 1 ? Arrival::fillGap : Arrival::due;
}

QList<qint64> restoredRefusedRows(const QList<qint64>& refusedSeqs, qint64 lastSeq)
{
    QList<qint64> rows;
    std::copy_if(refusedSeqs.cbegin(), refusedSeqs.cend(), std::back_inserter(rows),
                 [lastSeq](qint64 row) { return row <= lastSeq; });
    std::sort(rows.begin(), rows.end());
    return rows;
}

bool pageNeedsSnapshot(const PageView& page, const Position& at)
{
    if (at.seq < page.snapshotThroughSeq)
        return true;
    // With rows applied through 7, a page starting at 8 follows on; one starting at 9 would leave
    // a hole.
    if (page.firstSeq && *page.firstSeq != at.seq + 1)
        return true;
    // Revision 0 names no snapshot: a script without one must not send a fresh engine (revision -1) after it.
    if (page.unloggedRevision > 0 && at.revisionSeen < page.unloggedRevision)
        return true;
    // Loading a snapshot that reaches no further than the one already seen could not free the
    // waiting changes.
    return at.wantsSnapshot && at.snapshotSeen < page.snapshotThroughSeq;
}

qsizetype followingRows(const QList<qint64>& rowSeqs, qint64 seq)
{
    qsizetype count = 0;
    for (const qint64 rowSeq : rowSeqs) {
        // From 4, the rows 5, 6, 8 count as 2.
        if (rowSeq != seq + 1)
            break;
        seq = rowSeq;
        ++count;
    }
    return count;
}

} // namespace NativeSharedLogOrder
