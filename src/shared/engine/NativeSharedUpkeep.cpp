/*
 * Works out part ids, waits and log lengths from the values passed in, without clocks or timers of
 * its own. The compaction check also trims the caller's log lists as it goes, while the other
 * results leave their inputs alone, apart from the removal of refused rows.
 */
#include "NativeSharedUpkeep.h"

#include <QCryptographicHash>
#include <QSet>

#include <algorithm>

namespace NativeSharedUpkeep {

namespace {

bool isLowerHex(const QString& text)
{
    return std::all_of(text.cbegin(), text.cend(),
                       [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'); });
}

} // namespace

QString partBatchId(const QString& parent, qint64 index, qint64 count)
{
    QString digits = parent;
    digits.remove(u'-');
    // QByteArray::fromHex also accepts capitals, so the lower-case test is what sends such a
    // parent to the text branch.
    const QByteArray space =
        digits.size() == 32 && isLowerHex(digits) ? QByteArray::fromHex(digits.toLatin1()) : parent.toUtf8();
    const QByteArray name = "part:" + QByteArray::number(index) + '/' + QByteArray::number(count);

    QCryptographicHash sha1(QCryptographicHash::Sha1);
    sha1.addData(space);
    sha1.addData(name);
    QByteArray bytes = sha1.result().left(16);
    // Puts version 5 in the high half of byte 6 (0xAB becomes 0x5B) and the UUID variant in the
    // top two bits of byte 8.
    bytes[6] = char((quint8(bytes[6]) & 0x0F) | 0x50);
    bytes[8] = char((quint8(bytes[8]) & 0x3F) | 0x80);

    const QString hex = QString::fromLatin1(bytes.toHex());
    return hex.mid(0, 8) + u'-' + hex.mid(8, 4) + u'-' + hex.mid(12, 4) + u'-' + hex.mid(16, 4) + u'-'
        + hex.mid(20, 12);
}

double compactionCheckDelay(double random)
{
    // Not a number counts as none: the check comes at once.
    if (!(random > 0))
        return 0;
    // A `random` of 0.5 waits 15 seconds.
    return CompactionCheckSpread * std::min(random, 1.0);
}

double compactionBackOff(double delay)
{
    const double next = delay > 0 ? delay * 2 : CompactionFirstWait;
    return std::min(next, CompactionLongestWait);
}

void dropThrough(QList<qint64>& refusedRows, qint64 through)
{
    refusedRows.removeIf([through](qint64 seq) { return seq <= through; });
}

// `log` is a copy, but its members are references, so the trimming reaches the caller's lists and
// total even when the answer is false.
bool compactionDue(LogPast log, qint64 seq, qint64 snapshotThrough, const NativeCompactionPolicy& policy)
{
    // Relies on ascending row numbers: everything before the first row past the snapshot is
    // dropped.
    const auto firstKept = std::find_if(log.characters.cbegin(), log.characters.cend(),
                                        [snapshotThrough](const auto& row) { return row.first > snapshotThrough; });
    for (auto row = log.characters.cbegin(); row != firstKept; ++row)
        log.characterTotal -= row->second;
    log.characters.erase(log.characters.cbegin(), firstKept);
    dropThrough(log.refused, snapshotThrough);

    const QSet<qint64> refused(log.refused.cbegin(), log.refused.cend());
    // Refused rows must be trimmed first, or covered ones would be subtracted too. With seq 120, a
    // snapshot through 100 and 3 refused rows, 17 count.
    const qint64 logged = seq - snapshotThrough - refused.size();
    if (logged < 1)
        return false;
    qint64 refusedCharacters = 0;
    for (const auto& [rowSeq, characters] : log.characters) {
        if (refused.contains(rowSeq))
            refusedCharacters += characters;
    }
    return logged > policy.maxBatches || log.characterTotal - refusedCharacters > policy.maxCharacters;
}

NativeSharedOutboxEntry partOf(const NativeSharedOutboxEntry& parent, qint64 index, qint64 count, QString ct)
{
    NativeSharedOutboxEntry part = parent;
    part.batchId = partBatchId(parent.batchId, index, count);
    part.ct = std::move(ct);
    // Three parts of a parent queued at 1000 get 998, 999 and 1000, which keeps them in order when
    // the outbox sorts by time.
    part.queuedAt = parent.queuedAt - (count - 1 - index);
    part.attempted = false;
    return part;
}

} // namespace NativeSharedUpkeep
