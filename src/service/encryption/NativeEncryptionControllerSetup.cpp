/*
 * Creates the account key and its recovery key, and replaces the recovery key of an account that
 * is already unlocked. Both routes go through prepareRecoveryKey, which leaves a sealed copy of
 * the account key in m_pendingRecovery and shows the recovery key to the writer. Nothing is sent
 * until confirmRecoveryKey has matched its last four characters; it then enrolls the account or
 * adds the new method. A new account key waits in m_pendingKey and moves to m_accountKey only once
 * the service has accepted it.
 */
#include "service/encryption/NativeEncryptionController.h"

#include "service/encryption/NativeEncryptionAPI.h"
#include "service/encryption/NativeEncryptionKeys.h"
#include "crypto/E2EEAccountKey.h"
#include "crypto/E2EEBytes.h"
#include "crypto/E2EERandom.h"

#include <QPointer>

namespace {

// The spelling used in events. The service is sent "recovery-key" with a hyphen, so the two can't
// be exchanged.
const QString setupRecoveryKeyMethod = QStringLiteral("recovery_key");

QString recoveryKeyNotMade()
{
    return QStringLiteral("Quirewell couldn't make a recovery key. Try again.");
}

} // namespace

void NativeEncryptionController::presentSetup()
{
    if (!m_status.is(Status::Kind::needsSetup))
        return;
    clearError();
    offerSetup();
}

// The error is cleared first because prepareRecoveryKey may set a new one. The sheet opens in
// either case, so a failure is shown there.
void NativeEncryptionController::presentNewRecoveryKey()
{
    if (!m_status.is(Status::Kind::unlocked))
        return;
    clearError();
    prepareRecoveryKey();
    setSheet(Sheet::newRecoveryKey);
}

// Returns the account key in use, then a pending one, and makes a new one only when there is
// neither. Keeping the pending key means that a second recovery key made before enrollment seals
// the same account key.
std::expected<std::shared_ptr<const E2EEAccountKey>, E2EEError> NativeEncryptionController::keyForSetup()
{
    if (m_accountKey)
        return m_accountKey;
    if (m_pendingKey)
        return m_pendingKey;
    QByteArray raw = E2EERandom::bytes(32);
    auto made = NativeEncryptionKeys::make(raw);
    // The raw bytes are cleared whether or not the key could be made.
    E2EEBytes::wipe(raw);
    if (!made)
        return std::unexpected(made.error());
    m_pendingKey = *made;
    return m_pendingKey;
}

// Makes a fresh recovery key and replaces any pending one, so only the latest key shown can be
// confirmed. If a step fails, an earlier pending key and the setup stage stay as they were.
void NativeEncryptionController::prepareRecoveryKey()
{
    if (!m_identityInUse)
        return;
    const bool firstSetup = !m_accountKey;
    const auto key = keyForSetup();
    std::optional<PendingRecovery> made;
    if (key) {
        // These 16 bytes are used twice: formatted as the text the writer keeps, and as the secret
        // that seals the account key. Both results must come from the same bytes, or the written
        // key wouldn't open the envelope.
        QByteArray recovery = E2EERandom::bytes(16);
        const auto formatted = NativeEncryptionKeys::formatRecoveryKey(recovery);
        // A formatting error is passed on in place of the envelope, so nothing is sealed under a
        // key the writer can't be shown.
        const auto wrapped = formatted ? NativeEncryptionKeys::sealForRecovery(**key, recovery, m_identityInUse->userId)
                                       : std::expected<QByteArray, E2EEError>(std::unexpected(formatted.error()));
        E2EEBytes::wipe(recovery); // the recovery key's bytes are kept nowhere
        if (formatted && wrapped)
            made = PendingRecovery{*formatted, *wrapped};
    }
    if (!made) {
        setErrorMessage(recoveryKeyNotMade());
        setErrorSupportCode(std::nullopt);
        if (firstSetup)
            capture(QStringLiteral("encryption_setup_failed"),
                    {{QStringLiteral("failure"), QStringLiteral("unknown")},
                     {QStringLiteral("recovery_method"), setupRecoveryKeyMethod}});
        return;
    }
    m_pendingRecovery = made;
    setSetupStage(SetupStage::showing(made->formatted));
}

// Drops the unconfirmed recovery key but keeps m_pendingKey, so opening setup again continues with
// the same account key. Only a finished stage goes back to the choice.
void NativeEncryptionController::dismissSheet()
{
    setSheet(std::nullopt);
    clearError();
    m_pendingRecovery.reset();
    if (m_setupStage.kind == SetupStage::Kind::done)
        setSetupStage(SetupStage::choose());
}

QCoro::Task<void> NativeEncryptionController::keepInICloudKeychain()
{
    // No keyring here carries items between computers: enrolling an "icloud" method that cannot work
    // would leave the writer without a way back in, so the choice does nothing.
    co_return;
}

QCoro::Task<bool> NativeEncryptionController::confirmRecoveryKey(QString lastFour)
{
    if (!m_pendingRecovery)
        co_return false;
    // Read before any await, because a successful enrollment sets m_accountKey and the events
    // below must still describe how the call began.
    const bool firstSetup = !m_accountKey;

    // Both sides are normalized before comparing. The input must then be exactly those four
    // characters; typing the whole recovery key doesn't match.
    const QString expected = normalized(m_pendingRecovery->formatted).right(4);
    if (normalized(lastFour) != expected) {
        setErrorMessage(QStringLiteral("Those aren't the last four characters of your recovery key."));
        setErrorSupportCode(std::nullopt);
        if (firstSetup)
            capture(QStringLiteral("encryption_setup_failed"),
                    {{QStringLiteral("failure"), QStringLiteral("typo")},
                     {QStringLiteral("recovery_method"), setupRecoveryKeyMethod}});
        co_return false;
    }
    if (!m_identityInUse)
        co_return false;
    const std::optional<QString> token = sessionToken();
    if (!token)
        co_return false;

    clearError();
    setIsWorking(true);
    const QPointer self(this);
    // Copied because dismissSheet can reset the member while a call is suspended.
    const PendingRecovery recovery = *m_pendingRecovery;
    const QString wrapped = E2EEBytes::base64URL(recovery.wrapped);

    std::optional<NativeAnyError> failure;
    // Without an account key but with a pending one, this is the first setup and the key is
    // enrolled together with its recovery method. Otherwise only a method is added to the existing
    // account.
    if (!m_accountKey && m_pendingKey) {
        // Keeps the key alive after m_pendingKey is reset below.
        const std::shared_ptr<const E2EEAccountKey> key = m_pendingKey;
        const QString userId = m_identityInUse->userId;
        NativeEncryptionEnrollment enrollment;
        enrollment.amkId = E2EEBytes::base64URL(NativeEncryptionKeys::id(*key));
        enrollment.amkCheck = E2EEBytes::base64URL(NativeEncryptionKeys::check(*key));
        enrollment.method.kind = QStringLiteral("recovery-key");
        enrollment.method.wrapped = wrapped;
        auto call = m_services.api->enroll(enrollment, *token);
        const auto enrolled = co_await call;
        if (!self)
            co_return false;
        if (enrolled) {
            ++m_accountWrites;
            m_pendingKey.reset();
            storeKey(*key, userId, false); // a refused copy leaves the key in memory only
            // The key is set before the status changes and before watching starts, as answering a
            // pairing needs both the key and the unlocked status.
            m_accountKey = key;
            setStatus(Status::of(Status::Kind::unlocked));
            capture(QStringLiteral("encryption_setup_completed"),
                    {{QStringLiteral("recovery_method"), setupRecoveryKeyMethod},
                     {QStringLiteral("duration_ms"), elapsed(m_setupStartedAt)}});
            startWatchingForPairings();
            m_pendingRecovery.reset();
            setSetupStage(SetupStage::done(NativeEncryptionAccount::Method::Kind::recoveryKey));
            co_await reloadAccount();
            if (!self)
                co_return false;
            setIsWorking(false);
            co_return true;
        }
        failure = enrolled.error();
    } else {
        // Collected before the upload, so the new method can't be among those removed afterwards.
        // With no account loaded the list is empty and nothing is removed.
        QList<NativeEncryptionAccount::Method> previous;
        if (m_account) {
            for (const auto& method : m_account->methods) {
                if (method.kind() == NativeEncryptionAccount::Method::Kind::recoveryKey)
                    previous.append(method);
            }
        }
        NativeEncryptionMethodUpload upload;
        upload.kind = QStringLiteral("recovery-key");
        upload.wrapped = wrapped;
        auto call = m_services.api->addMethod(upload, *token);
        const auto added = co_await call;
        if (!self)
            co_return false;
        if (added) {
            ++m_accountWrites;
            // The old recovery keys go only once the new one is accepted; one that stays is harmless.
            for (const auto& method : previous) {
                // The result isn't looked at, so one failed removal doesn't stop the rest.
                auto removing = m_services.api->removeMethod(method.id, *token);
                co_await removing;
                if (!self)
                    co_return false;
                ++m_accountWrites;
            }
            m_pendingRecovery.reset();
            setSetupStage(SetupStage::done(NativeEncryptionAccount::Method::Kind::recoveryKey));
            co_await reloadAccount();
            if (!self)
                co_return false;
            setIsWorking(false);
            co_return true;
        }
        failure = added.error();
    }

    // A conflict means the service already holds something that clashes with this upload, so
    // sending it again won't help and the pending state is dropped.
    if (failure->isCloudConflict()) {
        if (firstSetup)
            capture(QStringLiteral("encryption_setup_failed"),
                    {{QStringLiteral("failure"), QStringLiteral("conflict")},
                     {QStringLiteral("recovery_method"), setupRecoveryKeyMethod}});
        co_await anotherDeviceSetUpFirst();
        if (!self)
            co_return false;
        setIsWorking(false);
        co_return false;
    }
    if (firstSetup)
        capture(QStringLiteral("encryption_setup_failed"),
                {{QStringLiteral("failure"), failureCategory(*failure)},
                 {QStringLiteral("recovery_method"), setupRecoveryKeyMethod}});
    // The pending key and recovery key are kept here, so the writer can confirm the same recovery
    // key again, for example after a lost connection.
    fail(*failure);
    setIsWorking(false);
    co_return false;
}

// The pending account key was never accepted, so it and the recovery key sealed with it are
// discarded before refresh runs; a later setup can't pick them up again.
QCoro::Task<void> NativeEncryptionController::anotherDeviceSetUpFirst()
{
    m_pendingKey.reset();
    m_pendingRecovery.reset();
    setSetupStage(SetupStage::choose());
    setSheet(std::nullopt);
    m_unlockOffered = false;
    co_await refresh();
}
