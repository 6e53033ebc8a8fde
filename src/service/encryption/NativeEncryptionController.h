#pragma once

#include "errors/NativeAnyError.h"
#include "crypto/E2EEError.h"
#include "service/NativeCloudAPIClient.h"
#include "service/NativeCloudNotifications.h"
#include "service/encryption/CloudLibraryDecryption.h"
#include "service/encryption/NativeCloudCopyKeys.h"
#include "service/encryption/NativeEncryptionAccount.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

class E2EEAccountKey;
class E2EEPairingPrivateKey;
class NativeAccessController;
class NativeCloudCredentialStoring;
class NativeEncryptionAPI;
class NativeDocumentReidentification;
class NativeEncryptionMigration;
class NativeKeychain;
class NativeMigrationAPI;
class NativeOlderScriptsCopy;
class NativePasskeyAuthorizing;
class NativeReidentificationAPI;
class NativeSharedClock;
class NativeSupportLog;

// What the encryption controller tells the rest of the application. Each is optional: a subsystem that
// has not landed leaves its hook empty.
struct NativeEncryptionHooks {
    // A usage event; counts and durations are written as decimal text.
    std::function<void(const QString& event, const QMap<QString, QString>& properties)> capture;
    // The analytics failure category of an error; by default "canceled" for a cancellation, else "unknown".
    std::function<QString(const NativeAnyError&)> failureCategory;
};

// The handle of one cancellable background job of the controller. The job holds the handle and checks
// it after every wait; cancelling also cuts short a wait in progress.
class NativeEncryptionJob {
public:
    void cancel();
    bool isCancelled() const { return m_cancelled; }
    // The wait in progress: cancelling runs it (at once when already cancelled). A job waits for one
    // thing at a time, so a new waker replaces the last; an empty one clears it.
    void setWaker(std::function<void()> waker);

private:
    bool m_cancelled = false;
    std::function<void()> m_waker;
};

// The one object that knows whether the signed-in account's cloud scripts are end-to-end encrypted,
// whether this computer holds the account key, and what the encryption screens show. It lives on the
// main thread; its published values each have a change signal. It starts no work when made: callers
// ask for refresh(), which follows the signed-in account (nobody signed in, no token, or another user:
// everything of the previous one is dropped first).
//
// Work that waits (service calls, keyring loads, passkey dialogs) is a coroutine on the main thread that
// checks after every co_await that the controller and the state it started with still hold.
// Background jobs (pairing request and watch, re-identification, older scripts, finishing) are kept by
// their handles and cancelled by deactivate().
//
// The account key lives in memory only, here, and in keyring copies through NativeAccountKeyStore.
class NativeEncryptionController : public QObject {
    Q_OBJECT

public:
    // ---- State values the screens observe

    // The account's encryption status as this computer sees it. Two `unavailable` values are equal when
    // their texts are.
    struct Status {
        enum class Kind {
            unavailable,
            inactive,
            notOffered,
            checking,
            needsSetup,
            locked,
            unlocked,
            updateRequired
        };
        Kind kind = Kind::inactive;
        QString message; // unavailable only

        static Status unavailable(QString message) { return {Kind::unavailable, std::move(message)}; }
        static Status of(Kind kind) { return {kind, {}}; }
        bool is(Kind other) const { return kind == other; }
        friend bool operator==(const Status& a, const Status& b)
        {
            return a.kind == b.kind && (a.kind != Kind::unavailable || a.message == b.message);
        }
    };

    enum class Sheet {
        setup,
        unlock,
        newRecoveryKey
    };
    // "setup", "unlock", "newRecoveryKey": also the sheet's identity when the screens present it.
    static QString rawValue(Sheet sheet);
    // Only those three texts exactly; any other gives no sheet.
    static std::optional<Sheet> sheetFromRawValue(const QString& rawValue);

    // The step of the setup sheet.
    struct SetupStage {
        enum class Kind {
            choose,
            recoveryKey,
            done
        };
        Kind kind = Kind::choose;
        QString recoveryKey;                               // recoveryKey: the formatted key shown
        NativeEncryptionAccount::Method::Kind method = {}; // done: the method set up

        static SetupStage choose() { return {}; }
        static SetupStage showing(QString formatted) { return {Kind::recoveryKey, std::move(formatted), {}}; }
        static SetupStage done(NativeEncryptionAccount::Method::Kind method) { return {Kind::done, {}, method}; }
        friend bool operator==(const SetupStage& a, const SetupStage& b)
        {
            if (a.kind != b.kind)
                return false;
            if (a.kind == Kind::recoveryKey)
                return a.recoveryKey == b.recoveryKey;
            return a.kind != Kind::done || a.method == b.method;
        }
    };

    // The older-scripts card: saving a readable copy of the scripts the service still keeps readable,
    // and encrypting them. `running` carries the migration's progress (done of total).
    struct OlderScripts {
        enum class Kind {
            idle,
            copying,
            copied,
            running,
            done,
            failed
        };
        enum class Retry {
            copy,
            encrypt
        };
        Kind kind = Kind::idle;
        int count = 0;                      // copied, done
        QString folder;                     // copied: the folder's last path component
        int done = 0;                       // running
        int total = 0;                      // running
        QString message;                    // failed
        std::optional<QString> supportCode; // failed
        Retry retry = Retry::copy;          // failed

        static OlderScripts of(Kind kind)
        {
            OlderScripts value;
            value.kind = kind;
            return value;
        }
        static OlderScripts idle() { return {}; }
        static OlderScripts copying() { return of(Kind::copying); }
        static OlderScripts copied(int count, QString folder)
        {
            OlderScripts value = of(Kind::copied);
            value.count = count;
            value.folder = std::move(folder);
            return value;
        }
        static OlderScripts running(int done, int total)
        {
            OlderScripts value = of(Kind::running);
            value.done = done;
            value.total = total;
            return value;
        }
        static OlderScripts finished(int count)
        {
            OlderScripts value = of(Kind::done);
            value.count = count;
            return value;
        }
        static OlderScripts failed(QString message, std::optional<QString> supportCode, Retry retry)
        {
            OlderScripts value = of(Kind::failed);
            value.message = std::move(message);
            value.supportCode = std::move(supportCode);
            value.retry = retry;
            return value;
        }
        friend bool operator==(const OlderScripts& a, const OlderScripts& b)
        {
            if (a.kind != b.kind)
                return false;
            switch (a.kind) {
            case Kind::copied:
                return a.count == b.count && a.folder == b.folder;
            case Kind::running:
                return a.done == b.done && a.total == b.total;
            case Kind::done:
                return a.count == b.count;
            case Kind::failed:
                return a.message == b.message && a.supportCode == b.supportCode && a.retry == b.retry;
            default:
                return true;
            }
        }
    };

    // This computer's request for the key from another device.
    struct PairingRequest {
        QString id;
        std::optional<QString> code;
        std::optional<QString> failure;

        friend bool operator==(const PairingRequest&, const PairingRequest&) = default;
    };

    // Another device's request waiting for approval here.
    struct PairingApproval {
        QString id;
        QString code;

        friend bool operator==(const PairingApproval&, const PairingApproval&) = default;
    };

    // The signed-in user as the controller sees it.
    struct Identity {
        QString userId;
        QString email;

        friend bool operator==(const Identity&, const Identity&) = default;
    };

    // ---- Construction

    struct Services {
        std::shared_ptr<NativeEncryptionAPI> api;
        std::shared_ptr<NativeReidentificationAPI> reidentificationAPI; // may be null
        std::shared_ptr<NativeMigrationAPI> migrationAPI;               // may be null
        // The older-scripts work of the encrypted cloud documents; each may be null, which turns its
        // operations off.
        std::shared_ptr<NativeEncryptionMigration> migration;
        std::shared_ptr<NativeOlderScriptsCopy> olderScriptsCopy;
        std::shared_ptr<NativeDocumentReidentification> reidentification;
        std::shared_ptr<NativeCloudCredentialStoring> credentials;
        // The keyring the account-key copies are kept in, under keyStoreService (required).
        std::shared_ptr<NativeKeychain> keychain;
        QString keyStoreService;
        std::shared_ptr<NativePasskeyAuthorizing> passkeys;
        QString relyingParty;
        // The signed-in identity, read on the main thread.
        std::function<std::optional<Identity>()> identity;
        NativeSharedClock* clock = nullptr; // start times and the pairing waits
        // Where the older scripts' steps tell the cloud library to look again; none (or gone): nobody is told.
        QPointer<NativeCloudNotifications> notifications{};
        // Whether the application is the active one; the pairing watch checks only then.
        std::function<bool()> isApplicationActive;
        NativeEncryptionHooks hooks;
    };

    // The relying party of passkeys: the base URL's host, else the service's own web domain.
    static QString relyingPartyFor(const QUrl& baseURL);
    // The identity of the account controller's signed-in account.
    static std::function<std::optional<Identity>()> identityOf(const NativeAccessController& access);
    // The application's services: the service client at the default base URL over `reports` (whose
    // notifications the older-scripts steps post to as well), the session token's store and keyring
    // service over `keychain`, platform passkeys and the account controller's identity.
    static Services standard(const NativeAccessController& access, NativeSharedClock* clock,
                             NativeCloudAPIClient::Reports reports, std::shared_ptr<NativeKeychain> keychain);

    explicit NativeEncryptionController(Services services, QObject* parent = nullptr);
    ~NativeEncryptionController() override;

    // ---- Published values

    const Status& status() const { return m_status; }
    const std::optional<NativeEncryptionAccount>& account() const { return m_account; }
    std::optional<Sheet> sheet() const { return m_sheet; }
    const SetupStage& setupStage() const { return m_setupStage; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    const std::optional<QString>& errorSupportCode() const { return m_errorSupportCode; }
    bool isWorking() const { return m_isWorking; }
    const std::optional<PairingRequest>& pairingRequest() const { return m_pairingRequest; }
    const std::optional<PairingApproval>& pairingApproval() const { return m_pairingApproval; }
    const std::optional<QString>& approvalError() const { return m_approvalError; }
    const std::optional<QString>& approvalSupportCode() const { return m_approvalSupportCode; }
    const std::optional<QString>& unavailableSupportCode() const { return m_unavailableSupportCode; }
    const OlderScripts& olderScripts() const { return m_olderScripts; }
    bool olderScriptsCardHidden() const { return m_olderScriptsCardHidden; }

    // ---- Read directly by other subsystems

    // The unlocked account key, in memory only.
    std::shared_ptr<const E2EEAccountKey> accountKey() const { return m_accountKey; }
    const std::optional<Identity>& identityInUse() const { return m_identityInUse; }
    // The account key with the user it belongs to, when both are held.
    std::optional<CloudLibraryDecryptionKey> unlockKey() const;

    // ---- Queries

    bool canUsePasskeys() const;
    // Whether the keyring of the account-key copies can hold items that travel between computers.
    bool keyringCanSynchronize() const;
    // The account's passkey methods that carry both a credential id and a PRF salt, in account order.
    QList<NativeEncryptionAccount::Method> passkeyMethods() const;
    bool canUnlockWithPasskey() const;
    bool hasRecoveryKey() const;
    // "passkey", "recovery_key", "icloud_keychain" for the account's methods, in order, once each.
    QStringList recoveryMethodsForDiagnostics() const;
    // Unlocked, with an account listing more than one method; the method does not change the answer.
    bool canRemove(const NativeEncryptionAccount::Method& method) const;
    // Upper case, letters and numbers only, then O→0 and I, L→1.
    static QString normalized(const QString& text);

    // ---- State and refresh

    // Brings status, account and key up to date with the service; overlapping calls run as one sequence
    // of passes.
    QCoro::Task<void> refresh();
    // Forgets everything of the current identity and returns to inactive.
    void deactivate();
    // Shows the unlock sheet when locked.
    void presentUnlock();

    // ---- Setup

    void presentSetup();
    void presentNewRecoveryKey();
    void prepareRecoveryKey();
    void dismissSheet();
    // iCloud Keychain cannot be built here: this does nothing.
    QCoro::Task<void> keepInICloudKeychain();
    QCoro::Task<bool> confirmRecoveryKey(QString lastFour);

    // ---- Unlock

    QCoro::Task<void> unlock(QString recoveryKey);
    QCoro::Task<void> unlockWithPasskey();
    // What local encrypted copies need to be opened later with a recovery key alone.
    QCoro::Task<std::optional<NativeCloudCopyKeys>> recoveryWrapsForCopies();

    // ---- Unlock methods

    QCoro::Task<void> addPasskey();
    QCoro::Task<void> remove(NativeEncryptionAccount::Method method);

    // ---- Device pairing (NativeEncryptionControllerPairing.cpp)

    QCoro::Task<void> requestApproval();
    QCoro::Task<void> cancelPairingRequest();
    QCoro::Task<void> checkForPairingRequests();
    QCoro::Task<void> approvePairing();
    QCoro::Task<void> declinePairing();
    void startWatchingForPairings();

    // ---- Older scripts and re-identification (NativeEncryptionControllerOlderScripts.cpp)

    void saveOlderScriptsCopy(const QUrl& folder);
    void encryptOlderScripts();
    void hideOlderScriptsCard();
    void startReidentificationIfNeeded();
    void finishIfNothingReadable();

    // ---- What the encryption screens change directly

    // The formatted recovery key waiting to be confirmed, if any.
    std::optional<QString> pendingRecoveryKey() const
    {
        return m_pendingRecovery ? std::optional<QString>(m_pendingRecovery->formatted) : std::nullopt;
    }
    // The recovery key screen's Back: the error cleared, the pending recovery forgotten, the choice shown.
    void returnToChoice()
    {
        clearError();
        m_pendingRecovery.reset();
        setSetupStage(SetupStage::choose());
    }
    // "Other Ways to Unlock" on the unlock screen.
    void clearErrorMessage() { clearError(); }

Q_SIGNALS:
    void statusChanged();
    void accountChanged();
    void sheetChanged();
    void setupStageChanged();
    void errorMessageChanged();
    void errorSupportCodeChanged();
    void isWorkingChanged();
    void pairingRequestChanged();
    void pairingApprovalChanged();
    void approvalErrorChanged();
    void approvalSupportCodeChanged();
    void unavailableSupportCodeChanged();
    void olderScriptsChanged();
    void olderScriptsCardHiddenChanged();

private:
    // Screen tests set the published values directly.
    friend class NativeEncryptionControllerTesting;
    using Job = std::shared_ptr<NativeEncryptionJob>;

    // Secrets of this computer's pairing request; memory only.
    struct RequestSecret {
        std::shared_ptr<const E2EEPairingPrivateKey> privateKey;
        QByteArray publicKey;
        QByteArray nonce;
        std::optional<QByteArray> approverPublicKey;
    };

    // The pairing being answered here.
    struct AnsweredPairing {
        QString id;
        std::shared_ptr<const E2EEPairingPrivateKey> privateKey;
        QByteArray publicKey;
        QByteArray commitment;
        std::optional<QByteArray> requesterPublicKey;
        QDateTime startedAt;
    };

    // Published setters: store and notify.
    void setStatus(const Status& status);
    void setAccount(const std::optional<NativeEncryptionAccount>& account);
    void setSheet(std::optional<Sheet> sheet);
    void setSetupStage(const SetupStage& stage);
    void setErrorMessage(const std::optional<QString>& message);
    void setErrorSupportCode(const std::optional<QString>& code);
    void setIsWorking(bool working);
    void setPairingRequest(const std::optional<PairingRequest>& request);
    void setPairingApproval(const std::optional<PairingApproval>& approval);
    void setApprovalError(const std::optional<QString>& message);
    void setApprovalSupportCode(const std::optional<QString>& code);
    void setUnavailableSupportCode(const std::optional<QString>& code);
    void setOlderScripts(const OlderScripts& state);
    void setOlderScriptsCardHidden(bool hidden);
    void clearError();

    // ---- Shared mechanics

    // The failure's description to errorMessage, its support code to errorSupportCode.
    void fail(const NativeAnyError& error);
    void becomeUnlocked(std::shared_ptr<const E2EEAccountKey> key, bool storing);
    QCoro::Task<void> reloadAccount();
    void offerSetup();
    // The account's check value as bytes, or nothing.
    std::optional<QByteArray> accountCheck() const;
    // "icloud_keychain" or "device_keychain".
    QString automaticUnlockMethod() const;
    // The session token; a failed read counts as none.
    std::optional<QString> sessionToken() const;
    QDateTime now() const;

    QCoro::Task<void> refreshOnce();
    QCoro::Task<std::shared_ptr<const E2EEAccountKey>> storedKey(NativeEncryptionAccount account);
    void apply(const NativeEncryptionAccount& account, std::shared_ptr<const E2EEAccountKey> stored);
    void refreshFailed(const NativeAnyError& error);

    // The unlocked key (a replacement recovery key), else the pending new one, else a new one.
    std::expected<std::shared_ptr<const E2EEAccountKey>, E2EEError> keyForSetup();
    QCoro::Task<void> anotherDeviceSetUpFirst();
    // Stores a keyring copy for the user; false when the keyring refused it.
    bool storeKey(const E2EEAccountKey& key, const QString& userId, bool inICloudKeychain);

    // Waits `seconds` on the clock; false when the job was cancelled meanwhile.
    QCoro::Task<bool> wait(Job job, double seconds);
    static void cancel(Job& job);

    void capture(const QString& event, const QMap<QString, QString>& properties = {}) const;
    QString failureCategory(const NativeAnyError& error) const;
    // Milliseconds from `since` (now when absent) to now, as text.
    QString elapsed(const std::optional<QDateTime>& since) const;

    // Pairing (NativeEncryptionControllerPairing.cpp)
    void pollPairingRequest();
    QCoro::Task<bool> advancePairingRequest();
    void requestEnded(const QString& outcome, const QString& failure);

    Services m_services;

    Status m_status;
    std::optional<NativeEncryptionAccount> m_account;
    std::optional<Sheet> m_sheet;
    SetupStage m_setupStage;
    std::optional<QString> m_errorMessage;
    std::optional<QString> m_errorSupportCode;
    bool m_isWorking = false;
    std::optional<PairingRequest> m_pairingRequest;
    std::optional<PairingApproval> m_pairingApproval;
    std::optional<QString> m_approvalError;
    std::optional<QString> m_approvalSupportCode;
    std::optional<QString> m_unavailableSupportCode;
    OlderScripts m_olderScripts;
    bool m_olderScriptsCardHidden = false;

    std::shared_ptr<const E2EEAccountKey> m_accountKey;
    std::optional<Identity> m_identityInUse;
    std::optional<QDateTime> m_refreshStartedAt;
    std::optional<QDateTime> m_setupStartedAt;
    std::optional<QDateTime> m_unlockStartedAt;
    std::optional<QDateTime> m_requestStartedAt;
    std::shared_ptr<const E2EEAccountKey> m_pendingKey;
    struct PendingRecovery {
        QString formatted;
        QByteArray wrapped;
    };
    std::optional<PendingRecovery> m_pendingRecovery;
    bool m_setupOffered = false;
    bool m_unlockOffered = false;
    bool m_isRefreshing = false;
    bool m_refreshAgain = false;
    // Counts this controller's writes to the account at the service (set-up, methods added or removed):
    // an account fetched while one landed may show it as it stood before.
    quint64 m_accountWrites = 0;
    std::optional<RequestSecret> m_requestSecret;
    std::optional<AnsweredPairing> m_answering;
    QSet<QString> m_finishedPairings;
    Job m_requestTask;
    Job m_watchTask;
    Job m_reidentificationTask;
    Job m_olderScriptsTask;
    Job m_finishTask;
};
