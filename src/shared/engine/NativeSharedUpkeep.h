#pragma once

#include <QList>
#include <QString>

#include <utility>

// The arithmetic of the engine's outbound upkeep, apart from the engine: part ids of a split batch,
// the log length past the newest snapshot, and the waits of compaction checks and their back-off.
namespace NativeSharedUpkeep {

// The largest envelope text one post carries; a longer batch is split or carried by a snapshot.
inline constexpr qsizetype PostLimit = 2'097'152;
// The carried batches of one snapshot hold at most this much text (16 MiB, not 16,000,000).
inline constexpr qsizetype CarriedLimit = 16 * 1'048'576;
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

// One consumed row of the change log and the UTF-8 length of its envelope text.
struct LoggedRow {
    qint64 seq = 0;
    qint64 characters = 0;

    friend bool operator==(const LoggedRow&, const LoggedRow&) = default;
};

// Removes the refused row numbers at or below `through`; the others keep their order.
void dropThrough(QList<qint64>& refusedRows, qint64 through);

// The log past the snapshot that compaction folds away. `trim` forgets what the snapshot at `through`
// already holds; the counts then cover only what lies past it.
struct CompactionLog {
    QList<LoggedRow> rows;  // in the order consumed, so ascending
    qint64 characterTotal = 0;
    QList<qint64> refused;  // rows consumed without being applied, in the order refused

    void append(qint64 seq, qint64 characters);
    void trim(qint64 through);
    // Rows past `through` up to `seq` that the document applied.
    qint64 logged(qint64 seq, qint64 through) const;
    // Characters of the rows kept that were applied; refused rows don't count.
    qint64 appliedCharacters() const;
};

// Trims `log` to the rows past `snapshotThrough` and says whether they are more than the policy allows:
// more than `maxBatches` rows applied, or more than `maxCharacters` characters in them.
bool compactionDue(CompactionLog& log, qint64 seq, qint64 snapshotThrough, qint64 maxBatches, qint64 maxCharacters);

} // namespace NativeSharedUpkeep
