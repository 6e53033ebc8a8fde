/*
 * Keeps the items as one JSON object on disk, named by service and account joined, with the bytes
 * as Base64 text. Nothing is cached: copy, write and remove each load the whole file, and the last
 * two save it all back. Each holds the lock from load to finish, so calls on one object can't lose
 * each other's changes.
 */
#include "FileKeychain.h"

#include "platform/PrivateFiles.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

FileKeychain::FileKeychain(QString path)
    : m_path(std::move(path))
{}

// Call with m_lock held; locking again in here would deadlock, as a QMutex is not recursive.
QHash<QString, QByteArray> FileKeychain::load() const
{
    QHash<QString, QByteArray> items;
    QFile file(m_path);
    // A file not made yet counts as no items, so the first write on a new home starts from an
    // empty set.
    if (!file.open(QIODevice::ReadOnly))
        return items;
    const QJsonObject stored = QJsonDocument::fromJson(file.readAll()).object();
    for (auto it = stored.begin(); it != stored.end(); ++it)
        items.insert(it.key(), QByteArray::fromBase64(it.value().toString().toLatin1()));
    return items;
}

bool FileKeychain::save(const QHash<QString, QByteArray>& items) const
{
    QJsonObject stored;
    // JSON strings hold text, but an item may be any bytes: "abc" is stored as "YWJj" and load()
    // decodes it.
    for (auto it = items.begin(); it != items.end(); ++it)
        stored.insert(it.key(), QString::fromLatin1(it.value().toBase64()));
    return writePrivateFile(m_path, QJsonDocument(stored).toJson(QJsonDocument::Compact)).has_value();
}

std::pair<NativeKeychainBackend::Status, std::optional<QByteArray>> FileKeychain::copy(const QString& service,
                                                                                       const QString& account)
{
    const QMutexLocker locked(&m_lock);
    const QHash<QString, QByteArray> items = load();
    const auto found = items.constFind(key(service, account));
    if (found == items.cend())
        return {itemNotFound, std::nullopt};
    return {success, *found};
}

NativeKeychainBackend::Status FileKeychain::write(const QByteArray& data, const QString& service,
                                                  const QString& account, bool synchronizable)
{
    // Refused before the file is read, so an item already stored under the same key stays as it
    // was.
    if (synchronizable)
        return missingEntitlement;
    const QMutexLocker locked(&m_lock);
    QHash<QString, QByteArray> items = load();
    // Replaces the item already under this key, if there is one.
    items.insert(key(service, account), data);
    return save(items) ? success : authFailed;
}

NativeKeychainBackend::Status FileKeychain::remove(const QString& service, const QString& account)
{
    const QMutexLocker locked(&m_lock);
    QHash<QString, QByteArray> items = load();
    // Returns before save(), so removing an absent item leaves the file unwritten.
    if (!items.remove(key(service, account)))
        return itemNotFound;
    return save(items) ? success : authFailed;
}
