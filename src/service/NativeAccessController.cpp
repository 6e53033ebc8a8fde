/*
 * Runs the account's state: restores a kept identity at launch, refreshes it from the service and
 * signs out. Keyring work runs on the credential queue, and its results come back through
 * coroutines to setters that signal only real changes. Each sign-out raises m_signOutGeneration;
 * work begun earlier compares the number it noted at its start, so a late answer cannot bring the
 * old account back. The controller may go during a wait, so a QPointer is tested before members
 * are touched again.
 */
#include "service/NativeAccessController.h"

#include "service/NativeAccessAPI.h"
#include "service/NativeAccessControllerOperation.h"
#include "service/NativeCloudCredentialStore.h"
#include "service/NativeAccountIdentitySource.h"
#include "service/NativeSessionEnding.h"
#include "platform/Async.h"
#include "platform/MainThread.h"
#include "platform/NativeSharedClock.h"
#include "platform/SerialExecutor.h"

#include <QCoro/QCoroFuture>
#include <QPointer>

namespace {

// Asks the service to end a session; its outcome is not waited for and changes nothing.
QCoro::Task<void> revokeSession(std::shared_ptr<NativeAccessAPI> api, QString token)
{
    // The coroutine owns its copies of the API pointer and the token, so the call can outlive the
    // controller that started it.
    auto revoking = api->signOut(std::move(token));
    co_await revoking;
}

bool isUnauthorized(const NativeAnyError& error)
{
    const std::optional<NativeCloudError> cloud = error.cloudError();
    return cloud && cloud->kind() == NativeCloudError::Kind::unauthorized;
}

} // namespace

SerialExecutor& NativeAccessController::sharedCredentialQueue()
{
    static SerialExecutor* const queue = new SerialExecutor(QStringLiteral("com.quirewellapp.access.credentials"));
    return *queue; // kept until the process ends: sign-out work may still be queued at exit
}

NativeAccessController::NativeAccessController(Services services, bool restoresOnLaunch, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_credentialQueue(m_services.credentialQueue ? m_services.credentialQueue : &sharedCredentialQueue())
{
    // A QCoro task starts at once, so restore() runs up to its first wait inside the constructor
    // and goes on by itself afterwards.
    if (restoresOnLaunch)
        restore();
}

NativeAccessController::~NativeAccessController()
{
    cancelOperation();
}

// ---- Published values

void NativeAccessController::setState(const NativeAccessState& state)
{
    // The value is stored before the signal goes out, so a slot that reads it back sees the new
    // one. The other setters here follow the same pattern.
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged();
}

void NativeAccessController::setNotice(const std::optional<NativeAccessNotice>& notice)
{
    if (m_notice == notice)
        return;
    m_notice = notice;
    Q_EMIT noticeChanged();
}

void NativeAccessController::setSignedInAccount(const std::optional<NativeSignedInAccount>& account)
{
    if (m_signedInAccount == account)
        return;
    m_signedInAccount = account;
    Q_EMIT signedInAccountChanged();
}

void NativeAccessController::setHasCompletedInitialRestore()
{
    if (m_hasCompletedInitialRestore)
        return;
    m_hasCompletedInitialRestore = true;
    Q_EMIT hasCompletedInitialRestoreChanged();
}

void NativeAccessController::restoreVisibleState()
{
    // The account alone decides what is shown, so m_signedInAccount must be set before this is
    // called.
    if (m_signedInAccount)
        setState(NativeAccessState::account(m_signedInAccount->name, m_signedInAccount->email,
                                            m_services.identity->isDueForRefresh()));
    else
        setState(NativeAccessState::signedOut());
}

void NativeAccessController::capture(const QString& event, const QMap<QString, QString>& properties) const
{
    if (m_services.hooks.capture)
        m_services.hooks.capture(event, properties);
}

QString NativeAccessController::failureCategory(const NativeAnyError& error) const
{
    if (m_services.hooks.failureCategory)
        return m_services.hooks.failureCategory(error);
    return error.isCancellation() ? QStringLiteral("canceled") : QStringLiteral("unknown");
}

// ---- Credential work

QCoro::Task<std::expected<std::optional<QString>, NativeCloudError>> NativeAccessController::loadToken()
{
    // The read captures the credentials pointer and not the controller, which may be gone by the
    // time the queue reaches it.
    auto read = [credentials = m_services.credentials] { return credentials->loadSessionToken(); };
    auto task = runOn(*m_credentialQueue, std::move(read));
    co_return co_await task;
}

QCoro::Task<std::optional<QString>> NativeAccessController::sessionToken()
{
    const auto token = co_await loadToken();
    // A failed read and a missing token both come out as nothing; code that must tell them apart
    // calls loadToken().
    co_return token ? *token : std::nullopt;
}

// ---- Adopting a session

std::expected<void, NativeAnyError> NativeAccessController::adoptIdentity(const NativeSignedInAccount& identity,
                                                                          qint64 generation)
{
    // Nothing is awaited between this test and the published values, so no sign-out on the main
    // thread can slip in between.
    if (m_signOutGeneration != generation)
        return std::unexpected(NativeAnyError(NativeAccessSignedOutMeanwhile{}));
    setSignedInAccount(identity);
    if (m_services.hooks.identify)
        m_services.hooks.identify(identity.userId);
    restoreVisibleState();
    return {};
}

QCoro::Task<std::expected<void, NativeAnyError>> NativeAccessController::adoptSession(QString token, qint64 generation)
{
    // Tested here to spare a call to the service after a sign-out, and again in adoptIdentity()
    // because one may happen while the answer is awaited.
    if (m_signOutGeneration != generation)
        co_return std::unexpected(NativeAnyError(NativeAccessSignedOutMeanwhile{}));
    const QPointer self(this);
    auto identity = co_await m_services.identity->identity(std::move(token));
    // A controller that went during the call is reported as a cancellation, without touching any
    // member.
    if (!self)
        co_return std::unexpected(NativeAnyError(NativeCancellationError{}));
    if (!identity)
        co_return std::unexpected(identity.error());
    if (auto adopted = adoptIdentity(*identity, generation); !adopted)
        co_return adopted;
    // Posted without waiting. A later sign-out posts its forget() to the same queue, behind this,
    // so the identity does not outlast it.
    m_credentialQueue->post([source = m_services.identity, kept = *identity] { source->keep(kept); });
    setNotice(std::nullopt);
    co_return {};
}

// ---- Restore, refresh and the activation check

QCoro::Task<void> NativeAccessController::restore()
{
    // A kept identity is shown at once and then refreshed or checked for its token; without one,
    // the token decides. Paths that return early have dealt with their outcome, so the code after
    // the branches runs only with failure set.
    const QPointer self(this);
    const qint64 generation = m_signOutGeneration;

    std::optional<NativeAnyError> failure;
    auto readKept = [source = m_services.identity] { return source->kept(); };
    auto keptTask = runOn(*m_credentialQueue, std::move(readKept));
    const auto kept = co_await keptTask;
    if (!self)
        co_return;
    if (!kept) {
        failure = kept.error();
    } else if (m_signOutGeneration != generation) {
        // A sign-out during the read has already published its state; only the end of the restore
        // remains to be marked.
        setHasCompletedInitialRestore();
        co_return;
    } else if (*kept) {
        if (auto adopted = adoptIdentity(**kept, generation); !adopted) {
            failure = adopted.error();
        } else {
            // Marked before any further wait, so the kept account counts as restored even when the
            // service is slow or out of reach.
            setHasCompletedInitialRestore();
            if (m_services.identity->isDueForRefresh()) {
                co_await refresh(true);
                co_return;
            }
            // The identity is recent enough to need no service call, but the token behind it may
            // still be missing or unreadable. Either case sets a notice and leaves the account
            // shown.
            const auto token = co_await loadToken();
            if (!self)
                co_return;
            // A sign-out meanwhile has cleared the notice; it stays clear. A keyring that would not be read
            // (locked) has not ended the sign-in: the notice says what happened instead.
            if (m_signOutGeneration != generation)
                co_return;
            if (!token)
                setNotice(NativeAccessNotice::couldNotConnect(accessFailureText(NativeAnyError(token.error()))));
            else if (!*token)
                setNotice(NativeAccessNotice::signInAgain());
            co_return;
        }
    } else {
        setState(NativeAccessState::signedOut());
        const auto token = co_await loadToken();
        if (!self)
            co_return;
        if (!token) {
            failure = NativeAnyError(token.error());
        } else {
            // Here the restore is marked complete only after the refresh, because until then the
            // signed-out state is provisional.
            if (*token)
                co_await refresh(true);
            if (self)
                setHasCompletedInitialRestore();
            co_return;
        }
    }

    // Being signed out meanwhile is no failure to show: the state the sign-out set stays.
    if (failure->as<NativeAccessSignedOutMeanwhile>()) {
        setHasCompletedInitialRestore();
        co_return;
    }
    setSignedInAccount(std::nullopt);
    const QString message = accessFailureText(*failure);
    setState(NativeAccessState::signedOut());
    // The kept identity could not be used, but a token may still be readable, so the service gets
    // one silent try. The failure is shown only if that brings no account.
    if (const std::optional<QString> token = co_await sessionToken(); token && self)
        co_await refresh(true);
    if (!self)
        co_return;
    if (!m_signedInAccount)
        setState(NativeAccessState::failed(message));
    setHasCompletedInitialRestore();
}

QCoro::Task<void> NativeAccessController::refresh(bool silently)
{
    // Reads the token, asks the service whose it is and adopts the answer. The silent form hides
    // failures to read or connect, but a missing or refused token is still reported when an
    // account is shown.
    const QPointer self(this);
    const qint64 generation = m_signOutGeneration;

    std::optional<NativeAnyError> failure;
    const auto token = co_await loadToken();
    if (!self)
        co_return;
    if (!token) {
        failure = NativeAnyError(token.error());
    } else {
        if (m_signOutGeneration != generation)
            co_return;
        if (!*token) {
            // A shown account stays in place and gets a notice. With no account, a silent refresh
            // leaves the state as it is.
            if (m_signedInAccount)
                setNotice(NativeAccessNotice::signInAgain());
            else if (!silently)
                setState(NativeAccessState::signedOut());
            co_return;
        }
        auto adopting = adoptSession(**token, generation);
        auto adopted = co_await adopting;
        if (!self)
            co_return;
        if (adopted)
            co_return;
        failure = adopted.error();
    }

    if (failure->as<NativeAccessSignedOutMeanwhile>())
        co_return;
    // Handled before the silent return below, since a token the service refuses must be removed in
    // either mode.
    if (isUnauthorized(*failure)) {
        auto remove = [credentials = m_services.credentials] { return credentials->deleteSessionToken(); };
        auto removal = runOn(*m_credentialQueue, std::move(remove));
        co_await removal; // a failed removal leaves the item for the next launch's refresh
        if (!self)
            co_return;
        if (m_signedInAccount)
            setNotice(NativeAccessNotice::signInAgain());
        else
            setState(NativeAccessState::signedOut());
        co_return;
    }
    // A silent refresh that fails for another reason changes nothing, so a kept account stays
    // shown while offline.
    if (silently)
        co_return;
    const QString message = accessFailureText(*failure);
    if (m_signedInAccount)
        setNotice(NativeAccessNotice::couldNotConnect(message));
    else
        setState(NativeAccessState::failed(message));
}

QCoro::Task<void> NativeAccessController::applicationBecameActive()
{
    const QPointer self(this);
    const std::optional<QString> token = co_await sessionToken();
    if (!self || !token)
        co_return;
    const QDateTime now = m_services.clock->now();
    // At most one activation refresh a minute: after one at 12:00:00, an activation at 12:00:59 is
    // skipped and one at 12:01:00 goes through. An activation without a token returns earlier and
    // does not start the minute.
    if (m_lastActivationRefresh && now < m_lastActivationRefresh->addSecs(60))
        co_return;
    // Set before the refresh is awaited, so a further activation during it is held back, and a
    // failed refresh counts too.
    m_lastActivationRefresh = now;
    co_await refresh(true);
}

// ---- Sign-out

void NativeAccessController::setBeforeSignOut(std::function<QFuture<void>(const QString& userId)> hook)
{
    m_beforeSignOut = std::move(hook);
}

void NativeAccessController::signOut()
{
    // With no account or no hook there is nothing to wait for, so sign-out finishes within this
    // call.
    if (!m_signedInAccount || !m_beforeSignOut) {
        finishSignOut();
        return;
    }
    if (m_signingOut)
        return;
    m_signingOut = true;
    // Raised before the hook runs, so a refresh already under way cannot adopt an identity while
    // the hook is awaited. finishSignOut() raises it again for work begun in the meantime.
    ++m_signOutGeneration;
    cancelOperation();
    finishHookedSignOut(m_beforeSignOut(m_signedInAccount->userId));
}

QCoro::Task<void> NativeAccessController::finishHookedSignOut(QFuture<void> hook)
{
    const QPointer self(this);
    co_await hook;
    if (!self)
        co_return;
    // Cleared before finishing, so a later session can be signed out through the hook again.
    m_signingOut = false;
    finishSignOut();
}

void NativeAccessController::finishSignOut()
{
    ++m_signOutGeneration;
    cancelOperation();
    // The account goes before the state, so a slot on stateChanged already finds no account. All
    // this is published without waiting for the keyring.
    setSignedInAccount(std::nullopt);
    setNotice(std::nullopt);
    setState(NativeAccessState::signedOut());
    if (m_services.hooks.resetAnalytics)
        m_services.hooks.resetAnalytics();
    if (m_services.hooks.clearListenAudio)
        m_services.hooks.clearListenAudio();
    if (m_services.hooks.forgetSafetyCodes)
        m_services.hooks.forgetSafetyCodes();
    // The keyring item goes first, on the credential queue; the service is told last, once the local
    // copy of the token is gone.
    m_credentialQueue->post(
        [credentials = m_services.credentials, identity = m_services.identity, api = m_services.api] {
            // The token must be read before it is deleted, or nothing would be left to name the
            // session to the service. The work captures the services and not the controller, so it
            // completes even if the controller goes.
            const auto token = credentials->loadSessionToken();
            (void)credentials->deleteSessionToken();
            identity->forget();
            // The token read before the deletion is the one ended; the library's disconnect may end it too.
            if (token && *token && NativeSessionEnding::first(**token)) {
                // The API is called on the main thread only, so the request is handed back from
                // the credential queue.
                MainThread::post([api, token = **token] { revokeSession(api, token); });
            }
        });
}
