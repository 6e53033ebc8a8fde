#include "platform/PrivateFiles.h"

#include "platform/MainThread.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

constexpr QFileDevice::Permissions privateFolderPermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr QFileDevice::Permissions sharedPermissions =
    QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
    | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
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
    return QStringLiteral("The file “%1” couldn’t be saved. %2").arg(name, reason);
}

QString applicationDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Quirewell");
}

std::expected<void, PrivateFileError> ensurePrivateFolder(const QString& folder)
{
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
    while (!QFileInfo(path).exists()) {
        missing.prepend(path);
        const QString parent = QFileInfo(path).path();
        if (parent == path)
            break;
        path = parent;
    }
    if (QFileInfo probe(path); probe.exists() && !probe.isDir())
        return std::unexpected(failure(PrivateFileError::Kind::CreateFolder, target,
                                       QStringLiteral("A file is in the way: %1").arg(QDir::toNativeSeparators(path))));
    for (const QString& folderPath : std::as_const(missing)) {
        if (!QDir().mkdir(folderPath, privateFolderPermissions) && !QFileInfo(folderPath).isDir())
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
    if (!info.exists()) {
        QFile file(path);
        // Made with its final permissions, so no one else can open it between creation and a chmod.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, privateFilePermissions) && !QFileInfo::exists(path))
            return std::unexpected(failure(PrivateFileError::Kind::Open, path, file.errorString()));
    }
    const QFileInfo existing(path);
    if ((existing.permissions() & sharedPermissions) && !QFile::setPermissions(path, privateFilePermissions))
        return std::unexpected(failure(PrivateFileError::Kind::Open, path,
                                       QStringLiteral("Its permissions could not be restricted.")));
    return {};
}

std::expected<void, PrivateFileError> writePrivateFile(const QString& path, const QByteArray& contents)
{
    expectOffMainThread("writing a private file");

    const QFileInfo info(path);
    if (!info.dir().exists()) {
        if (auto folder = ensurePrivateFolder(info.path()); !folder)
            return std::unexpected(folder.error());
    }
    if (info.isDir())
        return std::unexpected(failure(PrivateFileError::Kind::Open, path, QStringLiteral("A folder has that name.")));

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return std::unexpected(failure(PrivateFileError::Kind::Open, path, file.errorString()));
    // Restricted before the first byte goes in, so the contents are never readable by others.
    if (!file.setPermissions(privateFilePermissions)) {
        file.cancelWriting();
        return std::unexpected(failure(PrivateFileError::Kind::Open, path,
                                       QStringLiteral("Its permissions could not be restricted.")));
    }
    if (file.write(contents) != contents.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return std::unexpected(failure(PrivateFileError::Kind::Write, path, reason));
    }
    if (!file.commit())
        return std::unexpected(failure(PrivateFileError::Kind::Write, path, file.errorString()));
    return {};
}
