#pragma once

#include "platform/NativeKeychainBackend.h"

#include <QHash>
#include <QMutex>
#include <QSet>

// A keyring in memory for tests: items by service and account, with every call counted and a status
// that a test may force on the next copies, writes or removes. Synchronizable items are refused, as by a
// build without the entitlements, unless the keyring is made as one that can synchronise.
class MemoryKeychain final : public NativeKeychainBackend {
public:
    explicit MemoryKeychain(bool synchronizing = false)
        : m_synchronizing(synchronizing)
    {}

    bool canSynchronize() const override { return m_synchronizing; }

    std::pair<Status, std::optional<QByteArray>> copy(const QString& service, const QString& account) override
    {
        const QMutexLocker locked(&m_lock);
        ++copies;
        if (copyStatus)
            return {*copyStatus, std::nullopt};
        const auto found = items.constFind(key(service, account));
        if (found == items.cend())
            return {itemNotFound, std::nullopt};
        return {success, *found};
    }

    Status write(const QByteArray& data, const QString& service, const QString& account, bool synchronizable) override
    {
        const QMutexLocker locked(&m_lock);
        ++writes;
        if (synchronizable && !m_synchronizing)
            return missingEntitlement;
        if (writeStatus)
            return *writeStatus;
        items.insert(key(service, account), data);
        if (synchronizable)
            synchronized.insert(key(service, account));
        else
            synchronized.remove(key(service, account));
        return success;
    }

    Status remove(const QString& service, const QString& account) override
    {
        const QMutexLocker locked(&m_lock);
        ++removes;
        if (removeStatus)
            return *removeStatus;
        synchronized.remove(key(service, account));
        return items.remove(key(service, account)) ? success : itemNotFound;
    }

    static QString key(const QString& service, const QString& account) { return service + u'|' + account; }

    QHash<QString, QByteArray> items;
    QSet<QString> synchronized; // keys of the items written as synchronizable
    std::optional<Status> copyStatus;
    std::optional<Status> writeStatus;
    std::optional<Status> removeStatus;
    int copies = 0;
    int writes = 0;
    int removes = 0;

private:
    const bool m_synchronizing;
    QMutex m_lock;
};
