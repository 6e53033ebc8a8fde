#pragma once

#include "crypto/E2EEAccountKey.h"
#include "errors/NativeCloudError.h"

#include <QString>

#include <expected>
#include <memory>
#include <optional>

class NativeKeychain;

// A copy of the account key in the keyring, one item per user, kept only on this computer or as an item
// the keyring synchronises to the writer's other computers. Every exchange goes through the keychain's
// cache, so a load after a store never reaches the keyring. Safe from any thread; holds no state but the
// keychain and the service.
class NativeAccountKeyStore {
public:
    // The encryption controller uses the session token's service.
    NativeAccountKeyStore(std::shared_ptr<NativeKeychain> keychain, QString service);
    ~NativeAccountKeyStore();

    const QString& service() const { return m_service; }
    // "e2ee-account-key." and the user id, unchanged.
    static QString account(const QString& userId);

    // Nothing when no item is stored, or when its bytes are not an account key. A refused read passes on.
    std::expected<std::optional<E2EEAccountKey>, NativeCloudError> load(const QString& userId) const;
    // On failure the cache keeps what it held.
    std::expected<void, NativeCloudError> store(const E2EEAccountKey& key, const QString& userId,
                                                bool inICloudKeychain) const;

private:
    std::shared_ptr<NativeKeychain> m_keychain;
    QString m_service;
};
