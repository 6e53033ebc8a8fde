/*
 * Replaces and removes files so that a success is reported only after the folder entry has been
 * flushed too. A write fills a uniquely named sibling, flushes it, renames it over the target and
 * then flushes the folder; that order keeps the target from ever naming unflushed contents.
 */
#include "support/DurableFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace DurableFiles {

namespace {

bool syncFolder(const QString& folder)
{
    const QByteArray native = QFile::encodeName(folder);
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (wrote < 0) {
            // A signal that interrupts the call before any byte is written is no failure, so the
            // same range is tried again.
            if (errno == EINTR)
                continue;
            return false;
        }
        // A write may take fewer bytes than asked: if 4 of 10 are taken, the next call starts at
        // offset 4 with 6 left.
        done += wrote;
    }
    return true;
}

} // namespace

bool write(const QString& path, const QByteArray& bytes)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return false;
    // The temporary file shares the target's folder because rename cannot cross file systems.
    const QString temporary = folder + u"/.tmp-"_qs + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QByteArray native = QFile::encodeName(temporary);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
    ::close(fd);
    if (!written || ::rename(native.constData(), QFile::encodeName(path).constData()) != 0) {
        ::unlink(native.constData());
        return false;
    }
    return syncFolder(folder);
}

std::optional<QByteArray> read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

bool remove(const QString& path)
{
    // A file that was already absent counts as removed, with no folder change to flush.
    if (::unlink(QFile::encodeName(path).constData()) != 0)
        return errno == ENOENT;
    return syncFolder(QFileInfo(path).absolutePath());
}

bool removeFolder(const QString& path)
{
    QDir folder(path);
    if (!folder.exists())
        return true;
    if (!folder.removeRecursively())
        return false;
    return syncFolder(QFileInfo(path).absolutePath());
}

QStringList jsonFiles(const QString& folder)
{
    // Hidden files are included, but a leftover temporary file has no .json ending and is not
    // listed. The order is unspecified.
    return QDir(folder).entryList({u"*.json"_qs}, QDir::Files | QDir::Hidden, QDir::NoSort);
}

} // namespace DurableFiles
