#pragma once

#include "platform/NativeKeychainBackend.h"

#include <QHash>
#include <QMutex>
#include <QString>

// The test peer's keyring: items in one private file of the peer's home folder, so a peer started again
// on the same home finds its session token and account key as the system keyring would keep them. Like
// the system keyring here, it refuses synchronizable items.
class FileKeychain final : public NativeKeychainBackend {
public:
    explicit FileKeychain(QString path);

    bool canSynchronize() const override { return false; }
    std::pair<Status, std::optional<QByteArray>> copy(const QString& service, const QString& account) override;
    Status write(const QByteArray& data, const QString& service, const QString& account, bool synchronizable) override;
    Status remove(const QString& service, const QString& account) override;

private:
    static QString key(const QString& service, const QString& account) { return service + u'|' + account; }
    QHash<QString, QByteArray> load() const;
    bool save(const QHash<QString, QByteArray>& items) const;

    const QString m_path;
    QMutex m_lock;
};
