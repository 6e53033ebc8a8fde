/*
 * Adds a passkey to the account's unlock methods or removes a method, changing the service first
 * and then reloading the account so that the published list follows it. Both coroutines need a
 * session token and hold the working flag, which each later exit clears if the controller is still
 * alive. After every wait a QPointer tells whether it is. An accepted write raises m_accountWrites
 * before the reload, and failures other than a cancelled passkey dialog go to fail().
 */
#include "service/encryption/NativeEncryptionController.h"

#include "service/encryption/NativeEncryptionAPI.h"
#include "service/encryption/NativeEncryptionKeys.h"
#include "crypto/E2EEAccountKey.h"
#include "crypto/E2EEBytes.h"
#include "crypto/E2EERandom.h"
#include "platform/NativePasskeyAuthorizing.h"

#include <QPointer>

QCoro::Task<void> NativeEncryptionController::addPasskey()
{
    // Key and identity are copied before the first wait, so the passkey is created for the same
    // user the key is sealed for, even if the members change meanwhile.
    const std::shared_ptr<const E2EEAccountKey> key = m_accountKey;
    const std::optional<Identity> identity = m_identityInUse;
    if (!key || !identity)
        co_return;
    const std::optional<QString> token = sessionToken();
    if (!token)
        co_return;

    clearError();
    setIsWorking(true);
    const QPointer self(this);
    // The PRF output depends on this salt, so the same 32 bytes go to the registration, to the
    // authentication that may follow it and into the upload as prfSalt. A different salt at unlock
    // would give a different output.
    const QByteArray salt = E2EERandom::bytes(32);

    std::optional<NativeAnyError> failure;
    auto registering =
        m_services.passkeys->registerPasskey(m_services.relyingParty, identity->userId, identity->email, salt);
    auto registered = co_await registering;
    if (!self)
        co_return;
    std::optional<NativePasskeyResult> result;
    if (!registered) {
        failure = NativeAnyError(registered.error());
    } else if (registered->prfOutput) {
        result = std::move(*registered);
    } else {
        // The authenticator did not evaluate the PRF while creating the passkey: use it once.
        auto asking = m_services.passkeys->authenticate(m_services.relyingParty, {{registered->credentialId, salt}});
        auto asserted = co_await asking;
        if (!self)
            co_return;
        if (!asserted)
            failure = NativeAnyError(asserted.error());
        else if (!asserted->prfOutput)
            failure = NativeAnyError(NativePasskeyError(NativePasskeyError::Case::prfUnsupported));
        else
            result = std::move(*asserted);
    }

    if (result) {
        auto sealed = NativeEncryptionKeys::sealForPasskey(*key, *result->prfOutput, identity->userId);
        // Wiped before the sealing result is looked at, so the success and failure paths both drop
        // it.
        E2EEBytes::wipe(*result->prfOutput);
        if (!sealed) {
            failure = NativeAnyError(sealed.error());
        } else {
            NativeEncryptionMethodUpload upload;
            upload.kind = QStringLiteral("passkey");
            upload.wrapped = E2EEBytes::base64URL(*sealed);
            upload.credentialId = E2EEBytes::base64URL(result->credentialId);
            upload.prfSalt = E2EEBytes::base64URL(salt);
            auto call = m_services.api->addMethod(upload, *token);
            const auto added = co_await call;
            if (!self)
                co_return;
            if (added) {
                ++m_accountWrites;
                co_await reloadAccount();
                if (self)
                    setIsWorking(false);
                co_return;
            }
            failure = added.error();
        }
    }

    // Every path that arrives here has set failure, since an accepted upload has already returned.
    // A cancelled dialog was the user's own choice and shows no error.
    const auto* passkeyError = failure->as<NativePasskeyError>();
    if (!(passkeyError && passkeyError->value() == NativePasskeyError::Case::canceled))
        fail(*failure);
    setIsWorking(false);
}

QCoro::Task<void> NativeEncryptionController::remove(NativeEncryptionAccount::Method method)
{
    if (!canRemove(method))
        co_return;
    const std::optional<QString> token = sessionToken();
    if (!token)
        co_return;

    clearError();
    setIsWorking(true);
    const QPointer self(this);
    auto call = m_services.api->removeMethod(method.id, *token);
    const auto removed = co_await call;
    if (!self)
        co_return;
    if (!removed) {
        fail(removed.error());
        setIsWorking(false);
        co_return;
    }
    // The key and identity are tested again below because either may have been dropped during the
    // wait.
    ++m_accountWrites;
    // Without the iCloud Keychain method the copy here must stop travelling between computers.
    if (method.kind() == NativeEncryptionAccount::Method::Kind::iCloudKeychain && m_accountKey && m_identityInUse)
        storeKey(*m_accountKey, m_identityInUse->userId, false);
    co_await reloadAccount();
    if (self)
        setIsWorking(false);
}
