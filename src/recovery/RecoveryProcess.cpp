#include "recovery/RecoveryProcess.h"

#include <QFile>

#include <unistd.h>

namespace {

QByteArray readSmallFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(4096);
}

// Field 22 of /proc/<pid>/stat. The command name (field 2) is in parentheses and may itself hold spaces
// and parentheses, so the fields are counted from the last ")".
QString startTimeOf(qint32 processID)
{
    const QByteArray stat = readSmallFile(QStringLiteral("/proc/%1/stat").arg(processID));
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return {};
    const QList<QByteArray> fields = stat.mid(close + 1).simplified().split(' ');
    constexpr qsizetype startTimeIndex = 22 - 3; // the first field after ")" is field 3
    if (fields.size() <= startTimeIndex)
        return {};
    return QString::fromLatin1(fields.at(startTimeIndex));
}

QString executableOf(qint32 processID)
{
    QString target = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(processID));
    // A program replaced on disk while it runs (an update) still is that program.
    const QString deleted = QStringLiteral(" (deleted)");
    if (target.endsWith(deleted))
        target.chop(deleted.size());
    return target;
}

QString currentBootID()
{
    return QString::fromLatin1(readSmallFile(QStringLiteral("/proc/sys/kernel/random/boot_id")).trimmed());
}

} // namespace

RecoveryProcess RecoveryProcess::current()
{
    const qint32 id = qint32(::getpid());
    return {id, executableOf(id), startTimeOf(id), currentBootID()};
}

std::optional<RecoveryProcess> RecoveryProcess::find(qint32 processID)
{
    if (processID <= 0)
        return std::nullopt;
    RecoveryProcess found{processID, executableOf(processID), startTimeOf(processID), currentBootID()};
    if (found.executable.isEmpty() || found.startTime.isEmpty() || found.bootID.isEmpty())
        return std::nullopt;
    return found;
}

bool RecoveryProcess::isQuirewellRunning(const RecoveryProcess& recorded)
{
    if (recorded.processID == qint32(::getpid()))
        return false;
    if (recorded.executable.isEmpty() || recorded.startTime.isEmpty() || recorded.bootID.isEmpty())
        return false;
    const std::optional<RecoveryProcess> running = find(recorded.processID);
    return running && *running == recorded;
}
