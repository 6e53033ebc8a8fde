/*
 * Takes a file's identity, size and modification time from one stat call; the digest is computed
 * apart, from bytes the caller has already read.
 */
#include "document/ScriptFileStamp.h"

#include <QCryptographicHash>
#include <QFile>

#include <sys/stat.h>

std::optional<ScriptFileStamp> ScriptFileStamp::of(const QString& path)
{
    struct stat status {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    ScriptFileStamp stamp;
    stamp.device = quint64(status.st_dev);
    stamp.inode = quint64(status.st_ino);
    stamp.size = qint64(status.st_size);
    // One count of nanoseconds: 2 s and 5 ns give 2'000'000'005.
    stamp.modifiedNs = qint64(status.st_mtim.tv_sec) * 1'000'000'000 + qint64(status.st_mtim.tv_nsec);
    return stamp;
}

QByteArray ScriptFileStamp::digestOf(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}
