#pragma once

#include "shared/engine/NativeCompactionPolicy.h"
#include "shared/engine/NativeSharedOutboxEntry.h"

#include <QList>
#include <QString>

#include <utility>

// The arithmetic of the engine's outbound upkeep, apart from the engine: part ids of a split batch,
// the log length past the newest snapshot, and the waits of compaction checks and their back-off.
namespace NativeSharedUpkeep {

// The largest envelope text one post carries; a longer batch is split or carried by a snapshot.
inline constexpr qsizetype PostLimit = 2'097'152;
// A document save or change of this size or more is never sealed (0xBFC000).
inline constexpr qsizetype SealLimit = 12'566'528;
// Refusals of one pass answered by re-sealing; the next one ends the pass.
inline constexpr int MaxRotations = 3;
// Snapshot puts answered stale before a carried change gives up for now.
inline constexpr int MaxCarryAttempts = 3;

inline constexpr double CompactionFirstWait = 60;
inline constexpr double CompactionLongestWait = 900;
inline constexpr double CompactionCheckSpread = 30;

// The id of part `index` of `count` of the batch `parent`: the name-based (SHA-1, version 5) UUID of
// "part:<index>/<count>" within the parent, so splitting the same batch again gives the same ids and
// every client that splits it agrees. A parent that is not a lower-case UUID is its own name space as
// UTF-8 text, hyphens and letter case included.
QString partBatchId(const QString& parent, qint64 index, qint64 count);

// The wait before a compaction check: `random` of 0 or less checks at once, 1 or more after 30 s.
double compactionCheckDelay(double random);

// The next step of the compaction back-off: 60, 120, 240, 480, 900, 900, ...
double compactionBackOff(double delay);

// Removes the refused row numbers at or below `through`; the others keep their order.
void dropThrough(QList<qint64>& refusedRows, qint64 through);

// The engine's record of the log past the newest snapshot: per consumed row its number and the UTF-8
// length of its envelope text (ascending), their sum, and the rows consumed without being applied.
struct LogPast {
    QList<std::pair<qint64, qint64>>& characters;
    qint64& characterTotal;
    QList<qint64>& refused;
};

// Forgets what the snapshot at `snapshotThrough` already holds, then says whether the rest is more than
// the policy allows: more than `maxBatches` rows applied past it, or more than `maxCharacters`
// characters in them (refused rows count for neither).
bool compactionDue(LogPast log, qint64 seq, qint64 snapshotThrough, const NativeCompactionPolicy& policy);

// Part `index` of `count` of an entry too large to post, sealed as `ct`: it takes a place just before
// the parent's own so that the parts go out in the order of their changes, and has not been posted.
NativeSharedOutboxEntry partOf(const NativeSharedOutboxEntry& parent, qint64 index, qint64 count, QString ct);

} // namespace NativeSharedUpkeep
