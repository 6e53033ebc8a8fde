#pragma once

#include "errors/NativeCloudError.h"

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

class MainOperationWatch;
class NativeKeychainBackend;

// Keyring access with a cache, one per run of the application (its assembly owns it). A keyring call may
// block for long (a locked keyring, a prompt), so each item is read from the keyring at most once per
// keychain: the cache keeps what was found, including that an item is absent or that reading it was
// refused, and only a write or a delete of that item replaces the entry. One I/O lock serialises every
// keyring exchange; a cache lock guards the cache and is never held across a keyring call. Lock order:
// I/O first, then cache.
//
// Safe from any thread. On the main thread, every exchange with the keyring is tagged "keychain" for the
// watchdog it was made with. Always held by shared ownership (make()): a prefetch on a pool thread keeps
// it alive until it is done.
class NativeKeychain : public std::enable_shared_from_this<NativeKeychain> {
    struct Made {};

public:
    enum class EntryKind {
        present,
        refused,
        absent
    };
    struct Entry {
        EntryKind kind = EntryKind::absent;
        QByteArray data;   // present
        qint32 status = 0; // refused

        friend bool operator==(const Entry&, const Entry&) = default;
    };

    // A keychain with an empty cache over `backend`; `watch` (none: no tagging) blames main-thread keyring
    // calls and must outlive the keychain.
    static std::shared_ptr<NativeKeychain> make(std::shared_ptr<NativeKeychainBackend> backend,
                                                MainOperationWatch* watch = nullptr);
    NativeKeychain(Made, std::shared_ptr<NativeKeychainBackend> backend, MainOperationWatch* watch);

    NativeKeychain(const NativeKeychain&) = delete;
    NativeKeychain& operator=(const NativeKeychain&) = delete;

    // The item's data; nothing when absent; credential "Could not read Quirewell's saved sign-in from
    // the system keyring." when the keyring refused it (now or earlier with this keychain).
    std::expected<std::optional<QByteArray>, NativeCloudError> read(const QString& service, const QString& account);
    // Writes the item and caches it as present; on failure the cache keeps its entry.
    std::expected<void, NativeCloudError> write(const QByteArray& data, const QString& service, const QString& account,
                                                bool synchronizable);
    // Deletes the item (a missing one counts as deleted) and caches it as absent.
    std::expected<void, NativeCloudError> remove(const QString& service, const QString& account);
    // Reads the accounts not yet cached into the cache on a pool thread, then calls `then` there.
    void prefetch(const QString& service, const QStringList& accounts, std::function<void()> then = {});

    // Whether the keyring can hold items that travel between computers.
    bool canSynchronize() const;
    // The cached entry of an item, if any.
    std::optional<Entry> cachedEntry(const QString& service, const QString& account) const;

private:
    // Runs `work` tagged as a keyring call when on the main thread.
    void tagged(const std::function<void()>& work) const;

    const std::shared_ptr<NativeKeychainBackend> m_backend;
    MainOperationWatch* const m_watch;
    QMutex m_ioLock;
    mutable QMutex m_cacheLock; // guards m_cache
    QHash<QString, Entry> m_cache;
};
