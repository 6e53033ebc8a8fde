#pragma once

#include <QHash>
#include <QMutex>
#include <QString>

#include <memory>

class NativeKeyDirectory;
class NativeKnownKeyStore;

// The key directories of the signed-in users, one per user, shared by whatever looks keys up for that user
// (the shared-with-you library and every shared session); the application's assembly keeps one for the run.
// Safe from any thread.
class NativeKeyDirectories {
public:
    NativeKeyDirectories() = default;
    NativeKeyDirectories(const NativeKeyDirectories&) = delete;
    NativeKeyDirectories& operator=(const NativeKeyDirectories&) = delete;

    // The user's directory, made over `store` on first use; the store is ignored once one is kept.
    std::shared_ptr<NativeKeyDirectory> of(const QString& userId, std::shared_ptr<NativeKnownKeyStore> store);
    // Drops the user's directory (a sign-out); the next sign-in builds a fresh one.
    void forget(const QString& userId);
    bool holds(const QString& userId) const;

private:
    mutable QMutex m_lock;
    QHash<QString, std::shared_ptr<NativeKeyDirectory>> m_directories;
};
