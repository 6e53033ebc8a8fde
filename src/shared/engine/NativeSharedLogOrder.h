#pragma once

#include <QHash>
#include <QList>

#include <algorithm>
#include <optional>

// The rules that keep a shared script's numbered change log in order on this computer: which pushed row
// is due, which refused rows a local record may bring back, when a page calls for the service's
// snapshot, and which row a saved record may claim to hold. Pure: the engine feeds them its fields.
namespace NativeSharedLogOrder {

// What to do with a row pushed to an engine that has applied every row up to `seq`.
enum class Arrival {
    ignore,  // applied or passed over already
    fillGap, // rows are missing before it: pull them, the row comes with them
    due,     // the next row: apply it
};
Arrival arrival(qint64 seq, qint64 rowSeq);

// A record's refused rows that its snapshot covers, ascending; those past it are not refused here.
QList<qint64> restoredRefusedRows(const QList<qint64>& refusedSeqs, qint64 lastSeq);

// What the paging loop reads of one page.
struct PageView {
    qint64 snapshotThroughSeq = 0;
    qint64 unloggedRevision = 0;
    std::optional<qint64> firstSeq; // the first row's seq; none for an empty page
};
// What the engine holds when the page arrives.
struct Position {
    qint64 seq = 0;
    qint64 revisionSeen = -1;
    qint64 snapshotSeen = 0;
    bool wantsSnapshot = false; // some changes still wait for their dependencies
};
// Rows alone cannot bring the document level with the service: rows are gone into the snapshot, the page
// skips rows, the snapshot holds changes no row brings, or changes wait on what only the snapshot has.
bool pageNeedsSnapshot(const PageView& page, const Position& at);

// How many of `rowSeqs` (a page's rows in order) follow on from `seq` one by one; applying stops at a gap.
qsizetype followingRows(const QList<qint64>& rowSeqs, qint64 seq);

// One paging call may load the snapshot three times; the fourth need means the service cannot be
// caught up and the call fails.
class SnapshotReloads {
public:
    static constexpr int Limit = 3;
    // Counts a need; false when it is one more than the call may load.
    bool another() { return ++m_needs <= Limit; }
    int needs() const { return m_needs; }

private:
    int m_needs = 0;
};

// The last row a saved record may claim: the applied `seq`, or just before the earliest row whose changes
// still wait for their dependencies, so a restart pulls that row again. `pending` holds only waiting changes.
template<typename Hash> qint64 recordSeq(qint64 seq, const QHash<Hash, qint64>& pending)
{
    qint64 result = seq;
    for (auto it = pending.cbegin(); it != pending.cend(); ++it)
        result = std::min(result, it.value() - 1);
    return result;
}

} // namespace NativeSharedLogOrder
