#pragma once

#include "crypto/E2EEAccountKey.h"
#include "errors/NativeCloudError.h"

#include <QString>

#include <expected>
#include <optional>

// A copy of the account key in the keyring, one item per user, kept only on this computer or as an item
// the keyring synchronises to the writer's other computers. Every exchange goes through the keyring cache,
// so a load after a store never reaches the keyring. Safe from any thread; holds no state of its own.
class NativeAccountKeyStore {
public:
    // The encryption controller uses the session token's service.
    explicit NativeAccountKeyStore(QString service)
        : m_service(std::move(service))
    {}

    const QString& service() const { return m_service; }
    // "e2ee-account-key." and the user id, unchanged.
    static QString account(const QString& userId);

    // Nothing when no item is stored, or when its bytes are not an account key. A refused read passes on.
    std::expected<std::optional<E2EEAccountKey>, NativeCloudError> load(const QString& userId) const;
    // On failure the cache keeps what it held.
    std::expected<void, NativeCloudError> store(const E2EEAccountKey& key, const QString& userId,
                                                bool inICloudKeychain) const;

private:
    QString m_service;
};
