#include "NativeSharedUpkeep.h"

#include <QCryptographicHash>
#include <QSet>

#include <algorithm>

namespace NativeSharedUpkeep {

namespace {

bool isLowerHex(const QString& text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
    });
}

} // namespace

QString partBatchId(const QString& parent, qint64 index, qint64 count)
{
    QString digits = parent;
    digits.remove(u'-');
    const QByteArray space = digits.size() == 32 && isLowerHex(digits) ? QByteArray::fromHex(digits.toLatin1())
                                                                       : parent.toUtf8();
    const QByteArray name = "part:" + QByteArray::number(index) + '/' + QByteArray::number(count);

    QCryptographicHash sha1(QCryptographicHash::Sha1);
    sha1.addData(space);
    sha1.addData(name);
    QByteArray bytes = sha1.result().left(16);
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

void CompactionLog::append(qint64 seq, qint64 characters)
{
    rows.append({seq, characters});
    characterTotal += characters;
}

void CompactionLog::trim(qint64 through)
{
    const auto firstKept = std::find_if(rows.cbegin(), rows.cend(), [through](const LoggedRow& row) {
        return row.seq > through;
    });
    for (auto row = rows.cbegin(); row != firstKept; ++row)
        characterTotal -= row->characters;
    rows.erase(rows.cbegin(), firstKept);
    dropThrough(refused, through);
}

qint64 CompactionLog::logged(qint64 seq, qint64 through) const
{
    const QSet<qint64> distinct(refused.cbegin(), refused.cend());
    return seq - through - distinct.size();
}

qint64 CompactionLog::appliedCharacters() const
{
    const QSet<qint64> refusedSet(refused.cbegin(), refused.cend());
    qint64 refusedCharacters = 0;
    for (const LoggedRow& row : rows) {
        if (refusedSet.contains(row.seq))
            refusedCharacters += row.characters;
    }
    return characterTotal - refusedCharacters;
}

bool compactionDue(CompactionLog& log, qint64 seq, qint64 snapshotThrough, qint64 maxBatches, qint64 maxCharacters)
{
    log.trim(snapshotThrough);
    const qint64 logged = log.logged(seq, snapshotThrough);
    if (logged < 1)
        return false;
    return logged > maxBatches || log.appliedCharacters() > maxCharacters;
}

} // namespace NativeSharedUpkeep
