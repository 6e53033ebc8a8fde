/*
 * Keeps one shared directory per user id behind a mutex.
 */
#include "shared_keys/NativeKeyDirectories.h"

#include "shared_keys/NativeKeyDirectory.h"

std::shared_ptr<NativeKeyDirectory> NativeKeyDirectories::of(const QString& userId,
                                                             std::shared_ptr<NativeKnownKeyStore> store)
{
    QMutexLocker locker(&m_lock);
    // The subscript inserts a null entry for a new user, filled before the lock is released, so
    // two first callers get the same directory.
    std::shared_ptr<NativeKeyDirectory>& directory = m_directories[userId];
    if (!directory)
        directory = std::make_shared<NativeKeyDirectory>(std::move(store));
    return directory;
}

void NativeKeyDirectories::forget(const QString& userId)
{
    QMutexLocker locker(&m_lock);
    // Whoever still holds the shared pointer keeps the old directory alive.
    m_directories.remove(userId);
}

bool NativeKeyDirectories::holds(const QString& userId) const
{
    QMutexLocker locker(&m_lock);
    return m_directories.contains(userId);
}
