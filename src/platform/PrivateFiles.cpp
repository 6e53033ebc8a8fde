/*
 * Creates folders and files that only their owner can use, and reports failures as a
 * PrivateFileError whose message() words them for the user. ensurePrivateFolder() is the base:
 * ensurePrivateFile() always runs it first, writePrivateFile() only when the parent folder is
 * missing. Contents are written by replaceFileWhole(), whose refusal and reason are carried over
 * into the error.
 */
#include "platform/PrivateFiles.h"

#include "platform/MainThread.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <sys/stat.h>

namespace {

constexpr QFileDevice::Permissions privateFolderPermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
// Any one of these bits triggers tightening: a folder at 0750 is set to 0700, while one at 0700 is
// left alone.
constexpr QFileDevice::Permissions sharedPermissions = QFileDevice::ReadGroup | QFileDevice::WriteGroup
    | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
constexpr QFileDevice::Permissions privateFilePermissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

PrivateFileError failure(PrivateFileError::Kind kind, const QString& path, const QString& reason)
{
    return PrivateFileError{kind, QDir::toNativeSeparators(path), reason};
}

} // namespace

QString PrivateFileError::message() const
{
    const QString name = QFileInfo(path).fileName();
    switch (kind) {
    case Kind::CreateFolder:
        return QStringLiteral("The folder “%1” couldn’t be created. %2").arg(name, reason);
    case Kind::Open:
    case Kind::Write:
        break;
    }
    // Only Open and Write get here. A refusal with a known cause has its own wording; Other falls
    // back to the reason text.
    if (refusal != DiskRefusal::Other)
        return FileWriteFailure::message(refusal, name);
    return QStringLiteral("The file “%1” couldn’t be saved. %2").arg(name, reason);
}

QString applicationDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Quirewell");
}

std::expected<void, PrivateFileError> ensurePrivateFolder(const QString& folder)
{
    // The walk below goes up one path component at a time, so the path must be absolute and free
    // of ".." and trailing slashes.
    const QString target = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const QFileInfo existing(target);
    if (existing.isDir()) {
        // Only the folder itself is tightened: parents that existed belong to someone else.
        if ((existing.permissions() & sharedPermissions) && !QFile::setPermissions(target, privateFolderPermissions))
            return std::unexpected(failure(PrivateFileError::Kind::CreateFolder, target,
                                           QStringLiteral("Its permissions could not be restricted.")));
        return {};
    }

    // Create from the outermost missing folder inwards, each with private permissions from the start.
    QStringList missing;
    QString path = target;
    // With only /a present, a target of /a/b/c leaves `missing` as /a/b, /a/b/c and `path` at /a.
    while (!QFileInfo(path).exists()) {
        missing.prepend(path);
        const QString parent = QFileInfo(path).path();
        // The root is its own parent; without this stop the loop would never end if the root did
        // not exist.
        if (parent == path)
            break;
        path = parent;
    }
    // `path` is now the nearest thing that exists, possibly the target itself. If it is a file,
    // nothing can be created beneath it.
    if (QFileInfo probe(path); probe.exists() && !probe.isDir())
        return std::unexpected(failure(PrivateFileError::Kind::CreateFolder, target,
                                       QStringLiteral("A file is in the way: %1").arg(QDir::toNativeSeparators(path))));
    for (const QString& folderPath : std::as_const(missing)) {
        // EEXIST is let through because another process may have made the folder since the walk
        // above.
        if (::mkdir(QFile::encodeName(folderPath).constData(), 0700) != 0 && errno != EEXIST) {
            PrivateFileError error =
                failure(PrivateFileError::Kind::CreateFolder, target, QStringLiteral("The disk refused to create it."));
            error.refusal = FileWriteFailure::refusalOf(errno);
            return std::unexpected(error);
        }
        // Settles what EEXIST left open: the name may belong to a file or a dangling link instead
        // of a folder.
        if (!QFileInfo(folderPath).isDir())
            return std::unexpected(failure(PrivateFileError::Kind::CreateFolder, target,
                                           QStringLiteral("The disk refused to create it.")));
    }
    return {};
}

std::expected<void, PrivateFileError> ensurePrivateFile(const QString& path)
{
    const QFileInfo info(path);
    if (auto folder = ensurePrivateFolder(info.path()); !folder)
        return std::unexpected(folder.error());
    if (info.isDir())
        return std::unexpected(failure(PrivateFileError::Kind::Open, path, QStringLiteral("A folder has that name.")));
    // NewOnly makes open() fail if the file appeared in the meantime. That is no error as long as
    // the path now exists, and the contents of such a file are left untouched.
    if (!info.exists()) {
        QFile file(path);
        // Made with its final permissions, so no one else can open it between creation and a chmod.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, privateFilePermissions) && !QFileInfo::exists(path))
            return std::unexpected(failure(PrivateFileError::Kind::Open, path, file.errorString()));
    }
    // A new QFileInfo is needed, as `info` may hold cached details from before the file was
    // created. This step also tightens files that were already there.
    const QFileInfo existing(path);
    if ((existing.permissions() & sharedPermissions) && !QFile::setPermissions(path, privateFilePermissions))
        return std::unexpected(
            failure(PrivateFileError::Kind::Open, path, QStringLiteral("Its permissions could not be restricted.")));
    return {};
}

std::expected<void, PrivateFileError> writePrivateFile(const QString& path, const QByteArray& contents)
{
    // Writing can block on the disk, so callers must be on another thread.
    expectOffMainThread("writing a private file");

    const QFileInfo info(path);
    // An existing parent folder is used as it is, with its permissions unchanged.
    if (!info.dir().exists()) {
        if (auto folder = ensurePrivateFolder(info.path()); !folder)
            return std::unexpected(folder.error());
    }
    if (info.isDir())
        return std::unexpected(failure(PrivateFileError::Kind::Open, path, QStringLiteral("A folder has that name.")));

    // The refusal is copied along with the reason, since message() picks its wording by the
    // refusal first.
    if (auto replaced = replaceFileWhole(path, contents, ReplacedFileMode::Private); !replaced) {
        PrivateFileError error = failure(PrivateFileError::Kind::Write, path, replaced.error().reason);
        error.refusal = replaced.error().refusal;
        return std::unexpected(error);
    }
    return {};
}
