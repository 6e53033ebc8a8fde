#include "platform/FileReplacement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A name no other file in the folder has yet, hidden so that no listing of scripts shows it: the target's
// name (shortened, so the whole stays within a file name's limit) and random letters.
QByteArray temporaryName(const QByteArray& folder, const QByteArray& name)
{
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray suffix(8, '\0');
    for (char& letter : suffix)
        letter = letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))];
    return folder + "/." + name.left(200) + '.' + suffix;
}

std::unexpected<FileWriteFailure> refused(const QString& path, int error)
{
    return std::unexpected(
        FileWriteFailure{FileWriteFailure::refusalOf(error), QDir::toNativeSeparators(path), qt_error_string(error)});
}

bool writeAll(int fd, QByteArrayView bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        written += n;
    }
    return true;
}

// The rename lives in the folder's entry: flushed too, so a finished replacement outlives a power cut.
// Best effort: not every file system can sync a folder.
void syncFolder(const QByteArray& folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

int writeAndSync(int fd, QByteArrayView bytes)
{
    if (!writeAll(fd, bytes))
        return errno;
    // A file system that cannot sync (EINVAL) still holds what was written; any other failure here is the
    // disk refusing bytes it had taken into its cache.
    if (::fsync(fd) != 0 && errno != EINVAL)
        return errno;
    return 0;
}

DiskRefusal FileWriteFailure::refusalOf(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return DiskRefusal::NoSpace;
    case EACCES:
    case EPERM:
        return DiskRefusal::NoPermission;
    case ENOENT:
    case ENOTDIR:
        return DiskRefusal::FolderGone;
    case EROFS:
        return DiskRefusal::ReadOnlyDisk;
    default:
        return DiskRefusal::Other;
    }
}

QString FileWriteFailure::message(DiskRefusal refusal, const QString& name)
{
    switch (refusal) {
    case DiskRefusal::NoSpace:
        return QStringLiteral("There isn't enough space on the disk to save “%1”.").arg(name);
    case DiskRefusal::NoPermission:
        return QStringLiteral("You don’t have permission to save the file “%1”.").arg(name);
    case DiskRefusal::FolderGone:
        return QStringLiteral("The file “%1” couldn’t be saved because its folder is gone.").arg(name);
    case DiskRefusal::ReadOnlyDisk:
        return QStringLiteral("The file “%1” couldn’t be saved because the disk is read-only.").arg(name);
    case DiskRefusal::Other:
        break;
    }
    return QStringLiteral("The file “%1” couldn’t be saved.").arg(name);
}

QString FileWriteFailure::message() const
{
    return message(refusal, QFileInfo(path).fileName());
}

std::expected<void, FileWriteFailure> replaceFileWhole(const QString& path, QByteArrayView bytes, ReplacedFileMode mode)
{
    // A link stays a link: its target is what gets replaced.
    const QFileInfo link(path);
    const QString target = link.isSymLink() ? link.symLinkTarget() : path;
    const QByteArray targetBytes = QFile::encodeName(target);
    const QFileInfo targetInfo(target);
    const QByteArray folder = QFile::encodeName(targetInfo.absolutePath());

    std::optional<mode_t> existingMode;
    struct stat existing {};
    if (::stat(targetBytes.constData(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode))
            return refused(path, EISDIR);
        // A file the writer made read-only is not quietly replaced by a writable one.
        if (::access(targetBytes.constData(), W_OK) != 0)
            return refused(path, errno);
        existingMode = existing.st_mode & 07777;
    } else if (errno != ENOENT) {
        return refused(path, errno);
    } else if (!QFileInfo(targetInfo.absolutePath()).isDir()) {
        return refused(path, ENOENT);
    }

    QByteArray temporary;
    int fd = -1;
    const mode_t createMode = mode == ReplacedFileMode::Private || existingMode ? 0600 : 0666;
    for (int attempt = 0; fd < 0 && attempt < 16; ++attempt) {
        temporary = temporaryName(folder, QFile::encodeName(targetInfo.fileName()));
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, createMode);
        if (fd < 0 && errno != EEXIST)
            return refused(path, errno);
    }
    if (fd < 0)
        return refused(path, EEXIST);

    const auto fail = [&](int error) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(temporary.constData());
        return refused(path, error);
    };
    if (mode == ReplacedFileMode::Private) {
        if (::fchmod(fd, 0600) != 0)
            return fail(errno);
    } else if (existingMode && ::fchmod(fd, *existingMode) != 0) {
        return fail(errno);
    }
    if (const int error = writeAndSync(fd, bytes); error != 0)
        return fail(error);
    const int closing = ::close(fd);
    fd = -1;
    if (closing != 0 && errno != EINTR)
        return fail(errno);
    if (::rename(temporary.constData(), targetBytes.constData()) != 0)
        return fail(errno);
    syncFolder(folder);
    return {};
}
