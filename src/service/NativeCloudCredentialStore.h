#pragma once

#include "errors/NativeCloudError.h"
#include "platform/QuirewellAppInformation.h"

#include <QString>

#include <expected>
#include <memory>
#include <optional>

class NativeKeychain;

// The session-token store as every model that calls the service holds it.
class NativeCloudCredentialStoring {
public:
    virtual ~NativeCloudCredentialStoring() = default;
    virtual std::expected<std::optional<QString>, NativeCloudError> loadSessionToken() = 0;
    virtual std::expected<void, NativeCloudError> storeSessionToken(const QString& token) = 0;
    virtual std::expected<void, NativeCloudError> deleteSessionToken() = 0;
};

// The session token as one keyring item (account "session") of service(), through the keychain's cache,
// so a read after a store never reaches the keyring. Holds no state but the keychain.
class NativeCloudCredentialStore : public NativeCloudCredentialStoring {
public:
    static constexpr auto account = "session";
    static constexpr int maximumTokenBytes = 8192;

    explicit NativeCloudCredentialStore(std::shared_ptr<NativeKeychain> keychain);
    ~NativeCloudCredentialStore() override;

    // "com.quirewellapp.desktop.secure.v2", with ".tests" under tests and ".development" when the
    // information file's "QuirewellAppEnvironment" is exactly "development".
    static QString service();
    // The same rule from its inputs.
    static QString serviceFor(bool underTests, const std::optional<BuildEnvironmentWord>& environment);

    // The stored token as stored; nothing when there is none.
    std::expected<std::optional<QString>, NativeCloudError> loadSessionToken() override;
    // Trims white space and line breaks, then refuses an empty token, one over 8192 bytes of UTF-8 and
    // one holding a control character (it would end up inside a request header), writing nothing.
    std::expected<void, NativeCloudError> storeSessionToken(const QString& token) override;
    std::expected<void, NativeCloudError> deleteSessionToken() override;

private:
    std::shared_ptr<NativeKeychain> m_keychain;
};
