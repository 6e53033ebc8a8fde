/*
 * Keeps one process-wide set of token digests and answers true only to the caller that adds a
 * digest.
 */
#include "service/NativeSessionEnding.h"

#include <QCryptographicHash>
#include <QMutex>
#include <QSet>

bool NativeSessionEnding::first(const QString& token)
{
    static QMutex lock;
    static QSet<QByteArray> ended;
    const QByteArray digest = QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256);
    // The lookup and the insert share this lock; otherwise two threads could both be told they are
    // first.
    const QMutexLocker locked(&lock);
    if (ended.contains(digest))
        return false;
    ended.insert(digest);
    return true;
}
