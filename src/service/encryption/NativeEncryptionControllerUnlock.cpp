/*
 * Turns a typed recovery key or a passkey assertion into the opened account key and hands it to
 * becomeUnlocked(); a third coroutine gathers the recovery wraps for cloud copies. Each reads the
 * account state it needs before its first co_await, then asks the service for the wrapped account
 * key of a method. The controller can be destroyed while a coroutine is suspended, so a QPointer
 * is tested after each co_await, before members are touched again. Both unlocks set the working
 * flag once their early checks pass and clear it on each exit where the controller still exists.
 */
#include "service/encryption/NativeEncryptionController.h"

#include "service/encryption/NativeEncryptionAPI.h"
#include "service/encryption/NativeEncryptionKeys.h"
#include "crypto/E2EEAccountKey.h"
#include "crypto/E2EEBytes.h"
#include "platform/NativePasskeyAuthorizing.h"

#include <QPointer>

namespace {

const QString unlockRecoveryKeyMethod = QStringLiteral("recovery_key");
const QString passkeyMethod = QStringLiteral("passkey");

// Returns copies, so a caller can iterate over them across a co_await even if m_account is
// replaced meanwhile. No account gives an empty list, the same as an account without a recovery
// key method.
QList<NativeEncryptionAccount::Method> recoveryKeyMethods(const std::optional<NativeEncryptionAccount>& account)
{
    QList<NativeEncryptionAccount::Method> methods;
    if (!account)
        return methods;
    for (const auto& method : account->methods) {
        if (method.kind() == NativeEncryptionAccount::Method::Kind::recoveryKey)
            methods.append(method);
    }
    return methods;
}

} // namespace

QCoro::Task<void> NativeEncryptionController::unlock(QString recoveryKey)
{
    // What the operation works with is read once, here.
    const std::optional<Identity> identity = m_identityInUse;
    const std::optional<QByteArray> check = accountCheck();
    if (!identity || !check)
        co_return;
    const std::optional<QString> token = sessionToken();
    if (!token)
        co_return;

    // Parsed before any request, so a mistyped key is reported without entering the working state.
    // The message differs by parse error, but the event counts them all as "typo".
    auto parsed = NativeEncryptionKeys::parseRecoveryKey(recoveryKey);
    if (!parsed) {
        setErrorMessage(parsed.error());
        setErrorSupportCode(std::nullopt);
        capture(QStringLiteral("encryption_unlock_failed"),
                {{QStringLiteral("failure"), QStringLiteral("typo")},
                 {QStringLiteral("unlock_method"), unlockRecoveryKeyMethod}});
        co_return;
    }
    // Moved, not copied: copies of a QByteArray share one buffer, and a write through one of them
    // detaches, which would leave the key bytes behind in the other.
    QByteArray recovery = std::move(*parsed);

    const QList<NativeEncryptionAccount::Method> methods = recoveryKeyMethods(m_account);
    if (methods.isEmpty()) {
        E2EEBytes::wipe(recovery);
        setErrorMessage(QStringLiteral("This account doesn't have a recovery key. Use another way to unlock."));
        setErrorSupportCode(std::nullopt);
        capture(QStringLiteral("encryption_unlock_failed"),
                {{QStringLiteral("failure"), QStringLiteral("unsupported")},
                 {QStringLiteral("unlock_method"), unlockRecoveryKeyMethod}});
        co_return;
    }

    const QDateTime started = m_unlockStartedAt.value_or(now());
    clearError();
    setIsWorking(true);
    const QPointer self(this);
    // The typed key isn't tied to a method, so each recovery wrap is tried in turn. With two
    // methods and a key that fits the second, the first wrap fails to open, the loop continues,
    // and the second unlocks.
    for (const auto& method : methods) {
        auto call = m_services.api->wrappedAccountKey(method.id, std::nullopt, *token);
        const auto fetched = co_await call;
        // The key bytes live in the coroutine's own frame, so they can still be wiped when the
        // controller is gone.
        if (!self) {
            E2EEBytes::wipe(recovery);
            co_return;
        }
        // A failed request ends the whole unlock, unlike a wrap that doesn't decode or open. Going
        // on could end in the wrong-key message when the matching wrap was simply never fetched.
        if (!fetched) {
            E2EEBytes::wipe(recovery);
            capture(QStringLiteral("encryption_unlock_failed"),
                    {{QStringLiteral("failure"), failureCategory(fetched.error())},
                     {QStringLiteral("unlock_method"), unlockRecoveryKeyMethod}});
            fail(fetched.error());
            setIsWorking(false);
            co_return;
        }
        const std::optional<QByteArray> wrapped = E2EEBytes::data(fetched->wrapped);
        if (!wrapped)
            continue;
        auto opened = NativeEncryptionKeys::openRecoveryWrap(*wrapped, recovery, identity->userId, *check);
        if (!opened)
            continue;
        E2EEBytes::wipe(recovery);
        becomeUnlocked(std::move(*opened), true);
        capture(QStringLiteral("encryption_unlock_completed"),
                {{QStringLiteral("unlock_method"), unlockRecoveryKeyMethod},
                 {QStringLiteral("duration_ms"), elapsed(started)}});
        setIsWorking(false);
        co_return;
    }
    // Reached only when every wrap was fetched and none could be opened with this key.
    E2EEBytes::wipe(recovery);
    setErrorMessage(QStringLiteral("That recovery key isn't the one for this account."));
    setErrorSupportCode(std::nullopt);
    capture(QStringLiteral("encryption_unlock_failed"),
            {{QStringLiteral("failure"), QStringLiteral("wrong_key")},
             {QStringLiteral("unlock_method"), unlockRecoveryKeyMethod}});
    setIsWorking(false);
}

QCoro::Task<void> NativeEncryptionController::unlockWithPasskey()
{
    const std::optional<Identity> identity = m_identityInUse;
    const std::optional<QByteArray> check = accountCheck();
    if (!identity || !check)
        co_return;
    const std::optional<QString> token = sessionToken();
    if (!token)
        co_return;

    const QList<NativeEncryptionAccount::Method> methods = passkeyMethods();
    QHash<QByteArray, QByteArray> credentials;
    for (const auto& method : methods) {
        // Both values are dereferenced without a test, so passkeyMethods() must return only
        // methods that have them. A method whose values don't decode is left out of the request.
        const std::optional<QByteArray> credential = E2EEBytes::data(*method.credentialId);
        const std::optional<QByteArray> salt = E2EEBytes::data(*method.prfSalt);
        if (credential && salt)
            credentials.insert(*credential, *salt); // a later method with the same credential wins
    }
    // With no usable credential there is nothing to ask for; this returns before the working flag
    // and the error state are touched.
    if (credentials.isEmpty())
        co_return;

    clearError();
    setIsWorking(true);
    const QDateTime started = m_unlockStartedAt.value_or(now());
    const QPointer self(this);

    // Every branch below either fills this or returns, which is why it can be dereferenced without
    // a test after them.
    std::optional<NativeAnyError> failure;
    auto asking = m_services.passkeys->authenticate(m_services.relyingParty, credentials);
    auto asserted = co_await asking;
    if (!self)
        co_return;
    if (!asserted) {
        failure = NativeAnyError(asserted.error());
    } else if (!asserted->prfOutput) {
        // The assertion succeeded but brought no PRF output, and without that the wrap can't be
        // opened.
        failure = NativeAnyError(NativePasskeyError(NativePasskeyError::Case::prfUnsupported));
    } else {
        // Points into the local methods list, which isn't changed afterwards, so it stays valid
        // across the next co_await.
        const NativeEncryptionAccount::Method* used = nullptr;
        for (const auto& method : methods) {
            if (E2EEBytes::data(*method.credentialId) == asserted->credentialId) {
                used = &method;
                break;
            }
        }
        if (!used) {
            failure = NativeAnyError(NativePasskeyError(NativePasskeyError::Case::prfUnsupported));
        } else {
            auto call = m_services.api->wrappedAccountKey(used->id, *used->credentialId, *token);
            const auto fetched = co_await call;
            if (!self) {
                E2EEBytes::wipe(*asserted->prfOutput);
                co_return;
            }
            if (!fetched) {
                failure = fetched.error();
            } else if (const std::optional<QByteArray> wrapped = E2EEBytes::data(fetched->wrapped); !wrapped) {
                failure = NativeAnyError(NativeCloudError::invalidResponse());
            } else {
                auto opened =
                    NativeEncryptionKeys::openPasskeyWrap(*wrapped, *asserted->prfOutput, identity->userId, *check);
                // The crypto error is replaced by prfUnsupported, so the writer sees a passkey
                // failure instead.
                if (!opened) {
                    failure = NativeAnyError(NativePasskeyError(NativePasskeyError::Case::prfUnsupported));
                } else {
                    E2EEBytes::wipe(*asserted->prfOutput);
                    becomeUnlocked(std::move(*opened), true);
                    capture(QStringLiteral("encryption_unlock_completed"),
                            {{QStringLiteral("unlock_method"), passkeyMethod},
                             {QStringLiteral("duration_ms"), elapsed(started)}});
                    setIsWorking(false);
                    co_return;
                }
            }
        }
        // Covers the failures that had a PRF output; the successful path wiped it before
        // returning.
        E2EEBytes::wipe(*asserted->prfOutput);
    }

    const auto* passkeyError = failure->as<NativePasskeyError>();
    // A canceled passkey request is counted but not passed to fail(), so it isn't handled as an
    // error to show.
    if (passkeyError && passkeyError->value() == NativePasskeyError::Case::canceled) {
        capture(QStringLiteral("encryption_unlock_failed"),
                {{QStringLiteral("failure"), QStringLiteral("canceled")},
                 {QStringLiteral("unlock_method"), passkeyMethod}});
        setIsWorking(false);
        co_return;
    }
    capture(QStringLiteral("encryption_unlock_failed"),
            {{QStringLiteral("failure"), failureCategory(*failure)}, {QStringLiteral("unlock_method"), passkeyMethod}});
    fail(*failure);
    setIsWorking(false);
}

QCoro::Task<std::optional<NativeCloudCopyKeys>> NativeEncryptionController::recoveryWrapsForCopies()
{
    if (!m_status.is(Status::Kind::unlocked) || !m_identityInUse)
        co_return std::nullopt;
    const std::optional<QString> token = sessionToken();
    if (!token || !m_account || !m_account->amkCheck)
        co_return std::nullopt;
    const QList<NativeEncryptionAccount::Method> methods = recoveryKeyMethods(m_account);
    if (methods.isEmpty())
        co_return std::nullopt;

    // The user id and check value are copied before the first request, so the result describes the
    // account as it was at the start.
    NativeCloudCopyKeys keys;
    keys.userId = m_identityInUse->userId;
    keys.amkCheck = *m_account->amkCheck;
    const QPointer self(this);
    for (const auto& method : methods) {
        // The id is added before the fetch and kept if that fails, so the two lists can't be
        // paired by index. With two methods and one failed fetch, methodIds has two entries and
        // recoveryWrapped one.
        keys.methodIds.append(method.id);
        auto call = m_services.api->wrappedAccountKey(method.id, std::nullopt, *token);
        const auto fetched = co_await call;
        if (!self)
            co_return std::nullopt;
        if (fetched)
            keys.recoveryWrapped.append(fetched->wrapped);
    }
    // A result that is returned holds at least one wrap; partial success is enough, and failed
    // fetches are not reported.
    if (keys.recoveryWrapped.isEmpty())
        co_return std::nullopt;
    co_return keys;
}
