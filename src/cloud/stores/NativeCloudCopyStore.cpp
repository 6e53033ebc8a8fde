/*
 * Stores each encrypted copy in a file named from its document id, with the account's recovery
 * data in one more file beside them. Writing, reading and removing a copy all derive the path
 * through copyPath, so they meet at the same file. The instance operations that touch the disk
 * lock the mutex for their whole length. It is not recursive, so they must not call one another;
 * copyPath takes no lock and can be used inside them.
 */
#include "cloud/stores/NativeCloudCopyStore.h"

#include "cloud/stores/NativeCloudStoreFiles.h"
#include "recovery/ScreenplayVersionStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

#include <algorithm>

using namespace Qt::StringLiterals;

NativeCloudCopyStore::NativeCloudCopyStore(QString directory)
    : m_directory(std::move(directory))
{}

QString NativeCloudCopyStore::accountDirectory(const QString& root, const QString& userId)
{
    return root + u'/' + QLatin1StringView(folder) + u'/' + ScreenplayVersionStore::folderName(userId);
}

// Stores are built from the folders found, with no user id needed. They are handed out by shared
// pointer because a store owns a mutex and cannot be copied.
QList<std::shared_ptr<NativeCloudCopyStore>> NativeCloudCopyStore::accounts(const QString& root)
{
    const QDir parent(root + u'/' + QLatin1StringView(folder));
    QList<std::shared_ptr<NativeCloudCopyStore>> stores;
    if (!parent.exists())
        return stores;
    // Hidden and system folders are asked for explicitly, since Qt leaves them out by default and
    // their copies would go unlisted.
    const QFileInfoList entries =
        parent.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        if (entry.isDir())
            stores.append(std::make_shared<NativeCloudCopyStore>(entry.filePath()));
    }
    return stores;
}

QString NativeCloudCopyStore::copyPath(const QString& documentId) const
{
    return m_directory + u'/' + ScreenplayVersionStore::folderName(documentId) + u'.'
        + QLatin1StringView(copyExtension);
}

std::expected<void, PrivateFileError> NativeCloudCopyStore::write(const NativeCloudCopy& copy)
{
    QMutexLocker lock(&m_mutex);
    const QString path = copyPath(copy.documentId);
    // A copy saved later than this one stays; a damaged one is overwritten.
    if (const std::optional<QByteArray> bytes = NativeCloudStoreFiles::readFile(path)) {
        const std::optional<NativeCloudCopy> stored = NativeCloudCopy::decode(*bytes);
        // The comparison and the write share one lock, so another write through this object cannot
        // slip in between. With 12:05 stored, a copy from 12:00 is dropped and reported as
        // success, while another from 12:05 replaces it.
        if (stored && stored->savedAt > copy.savedAt)
            return {};
    }
    return writePrivateFile(path, copy.encoded());
}

std::optional<NativeCloudCopy> NativeCloudCopyStore::copy(const QString& documentId) const
{
    QMutexLocker lock(&m_mutex);
    const std::optional<QByteArray> bytes = NativeCloudStoreFiles::readFile(copyPath(documentId));
    return bytes ? NativeCloudCopy::decode(*bytes) : std::nullopt;
}

QList<NativeCloudCopy> NativeCloudCopyStore::copies() const
{
    QMutexLocker lock(&m_mutex);
    QList<NativeCloudCopy> result;
    // The extension filter keeps the recovery data file, which lies in the same folder, out of the
    // list.
    for (const QString& path : NativeCloudStoreFiles::files(m_directory, QLatin1StringView(copyExtension))) {
        const std::optional<QByteArray> bytes = NativeCloudStoreFiles::readFile(path);
        if (std::optional<NativeCloudCopy> copy = bytes ? NativeCloudCopy::decode(*bytes) : std::nullopt)
            result.append(std::move(*copy));
    }
    std::stable_sort(result.begin(), result.end(),
                     [](const NativeCloudCopy& a, const NativeCloudCopy& b) { return a.savedAt > b.savedAt; });
    return result;
}

void NativeCloudCopyStore::remove(const QString& documentId)
{
    // Waits for a running write, so the deletion cannot fall between that write's age check and
    // its replacement of the file.
    QMutexLocker lock(&m_mutex);
    QFile::remove(copyPath(documentId));
}

std::expected<void, PrivateFileError> NativeCloudCopyStore::saveKeys(const NativeCloudCopyKeys& keys)
{
    QMutexLocker lock(&m_mutex);
    return writePrivateFile(m_directory + u'/' + QLatin1StringView(keysFileName), encodeKeys(keys));
}

// The result has the form NativeCloudCopyOpening::accountKey takes; nothing here becomes
// noRecoveryWrap there.
std::optional<NativeCloudCopyKeys> NativeCloudCopyStore::keys() const
{
    QMutexLocker lock(&m_mutex);
    const std::optional<QByteArray> bytes =
        NativeCloudStoreFiles::readFile(m_directory + u'/' + QLatin1StringView(keysFileName));
    return bytes ? decodeKeys(*bytes) : std::nullopt;
}
