#pragma once

#include "service/NativeAccessState.h"
#include "errors/NativeAnyError.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QFuture>
#include <QMap>
#include <QObject>
#include <QUrl>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

class NativeAccessAPI;
class NativeCloudCredentialStoring;
class NativeAccountIdentitySource;
class NativeSharedClock;
class SerialExecutor;

// What signing in and out tells the rest of the application. Each is optional: a subsystem that has not
// landed leaves its hook empty.
struct NativeAccessHooks {
    // A usage event whose properties are all members of the schema's vocabularies.
    std::function<void(const QString& event, const QMap<QString, QString>& properties)> capture;
    std::function<void(const QString& userId)> identify;
    std::function<void()> resetAnalytics;
    std::function<void()> clearListenAudio;
    std::function<void()> forgetSafetyCodes;
    // The analytics failure category of an error; by default "canceled" for a cancellation, else "unknown".
    std::function<QString(const NativeAnyError&)> failureCategory;
};

// The one object that knows whether the writer is signed in to the service account. It lives on the main
// thread and publishes what the account views show (state, notice, the signed-in identity, whether the
// launch restore has finished); around these it restores the account at launch, re-checks it when the
// application becomes active, signs in through the browser (connect()) and signs out.
//
// Every keyring operation runs on one serial credential queue, in submission order. Waiting operations
// take signOutGeneration() when they begin and compare it after each wait: one that finds a sign-out
// happened meanwhile stops and changes nothing. The session token is never handed out: other subsystems
// read it from the credential store when they call the service.
class NativeAccessController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasCompletedInitialRestore READ hasCompletedInitialRestore NOTIFY hasCompletedInitialRestoreChanged)

public:
    struct Services {
        std::shared_ptr<NativeAccessAPI> api;
        std::shared_ptr<NativeCloudCredentialStoring> credentials;
        std::shared_ptr<NativeAccountIdentitySource> identity;
        NativeSharedClock* clock = nullptr; // the sign-in deadline, its poll waits and the activation check
        // Opens a page in the writer's browser; false when it could not.
        std::function<bool(const QUrl&)> openBrowser;
        NativeAccessHooks hooks;
        // The credential queue; the process's one when null.
        SerialExecutor* credentialQueue = nullptr;
    };

    // The process-wide credential queue, "com.quirewellapp.access.credentials".
    static SerialExecutor& sharedCredentialQueue();

    // With `restoresOnLaunch`, starts the launch restore at once without waiting for it.
    NativeAccessController(Services services, bool restoresOnLaunch, QObject* parent = nullptr);
    ~NativeAccessController() override;

    const NativeAccessState& state() const { return m_state; }
    const std::optional<NativeAccessNotice>& notice() const { return m_notice; }
    const std::optional<NativeSignedInAccount>& signedInAccount() const { return m_signedInAccount; }
    bool hasCompletedInitialRestore() const { return m_hasCompletedInitialRestore; }
    qint64 signOutGeneration() const { return m_signOutGeneration; }
    std::optional<QDateTime> lastActivationRefresh() const { return m_lastActivationRefresh; }
    bool isSigningOut() const { return m_signingOut; }

    // Starts a browser sign-in, cancelling one that runs; returns at once.
    void connect();
    // While a sign-in waits with its verification page known: asks the browser to open the page again.
    void openBrowserAgain();
    // The browser asked to open `page` said afterwards that it could not (the desktop's opener started,
    // then found no browser): while the sign-in waits on that page, the views say so.
    void browserCouldNotOpen(const QUrl& page);
    // Cancels the running sign-in and shows the held account, or signedOut.
    void cancelSignIn();
    // Signs out; returns at once. With a hook installed and an account held, the local sign-out waits
    // for the hook's work; a second call meanwhile does nothing.
    void signOut();
    // Shows the held account, or signedOut; the notice stays.
    void restoreVisibleState();

    // Re-checks the account with the service; `silently` hides failures not about the session itself.
    QCoro::Task<void> refresh(bool silently);
    // The launch restore.
    QCoro::Task<void> restore();
    // The activation check: at most one refresh per 60 s, only while a session token is stored.
    QCoro::Task<void> applicationBecameActive();
    // Makes a stored session token the signed-in account. Never removes the token.
    QCoro::Task<std::expected<void, NativeAnyError>> adoptSession(QString token, qint64 generation);
    // The stored token; a failed read gives none.
    QCoro::Task<std::optional<QString>> sessionToken();

    // The work awaited before a sign-out with an account held: given the user id, it signs that user's
    // shared scripts out while the account and its token are still in place.
    void setBeforeSignOut(std::function<QFuture<void>(const QString& userId)> hook);

Q_SIGNALS:
    void stateChanged();
    void noticeChanged();
    void signedInAccountChanged();
    void hasCompletedInitialRestoreChanged();

private:
    struct Operation;

    QCoro::Task<void> runSignIn(std::shared_ptr<Operation> operation);
    QCoro::Task<std::expected<void, NativeAnyError>> signIn(std::shared_ptr<Operation> operation, qint64 generation);
    void signInFailed(const std::shared_ptr<Operation>& operation, const NativeAnyError& error);
    QCoro::Task<bool> wait(std::shared_ptr<Operation> operation, qint64 seconds);
    QCoro::Task<std::expected<std::optional<QString>, NativeCloudError>> loadToken();
    QCoro::Task<void> finishHookedSignOut(QFuture<void> hook);

    std::expected<void, NativeAnyError> adoptIdentity(const NativeSignedInAccount& identity, qint64 generation);
    void finishSignOut();
    void cancelOperation();
    void capture(const QString& event, const QMap<QString, QString>& properties) const;
    QString failureCategory(const NativeAnyError& error) const;

    void setState(const NativeAccessState& state);
    void setNotice(const std::optional<NativeAccessNotice>& notice);
    void setSignedInAccount(const std::optional<NativeSignedInAccount>& account);
    void setHasCompletedInitialRestore();

    Services m_services;
    SerialExecutor* m_credentialQueue = nullptr;

    NativeAccessState m_state;
    std::optional<NativeSignedInAccount> m_signedInAccount;
    bool m_hasCompletedInitialRestore = false;
    std::optional<NativeAccessNotice> m_notice;
    std::shared_ptr<Operation> m_operation;
    std::optional<QDateTime> m_lastActivationRefresh;
    std::function<QFuture<void>(const QString&)> m_beforeSignOut;
    bool m_signingOut = false;
    qint64 m_signOutGeneration = 0;
};
