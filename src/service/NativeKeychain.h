#pragma once

#include "errors/NativeCloudError.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

class MainOperationWatch;
class NativeKeychainBackend;

// Process-wide keyring access with a cache. A keyring call may block for long (a locked keyring, a
// prompt), so each item is read from the keyring at most once per run: the cache keeps what was
// found, including that an item is absent or that reading it was refused, and only a write or a
// delete of that item replaces the entry. One I/O lock serialises every keyring exchange; a cache
// lock guards the cache and the backend and is never held across a keyring call. Lock order: I/O
// first, then cache.
//
// Safe from any thread. On the main thread, every exchange with the keyring is tagged "keychain"
// for the watchdog set with setOperationWatch().
class NativeKeychain {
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

    // The item's data; nothing when absent; credential "Could not read Quirewell's saved sign-in from
    // the system keyring." when the keyring refused it (now or earlier in this run).
    static std::expected<std::optional<QByteArray>, NativeCloudError> read(const QString& service,
                                                                           const QString& account);
    // Writes the item and caches it as present; on failure the cache keeps its entry.
    static std::expected<void, NativeCloudError> write(const QByteArray& data, const QString& service,
                                                       const QString& account, bool synchronizable);
    // Deletes the item (a missing one counts as deleted) and caches it as absent.
    static std::expected<void, NativeCloudError> remove(const QString& service, const QString& account);
    // Reads the accounts not yet cached into the cache on a pool thread, then calls `then` there.
    static void prefetch(const QString& service, const QStringList& accounts, std::function<void()> then = {});

    // The backend, made on first use as the system keyring. Tests put another in its place.
    static std::shared_ptr<NativeKeychainBackend> backend();
    static void setBackend(std::shared_ptr<NativeKeychainBackend> backend);
    // The cached entry of an item, if any.
    static std::optional<Entry> cachedEntry(const QString& service, const QString& account);
    // Forgets every cached entry; for tests, which start each case from an empty cache.
    static void clearCache();
    // The watchdog that blames main-thread keyring calls; it must outlive its use. Null: none.
    static void setOperationWatch(MainOperationWatch* watch);
};
