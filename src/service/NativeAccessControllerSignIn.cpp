// Browser sign-in by device authorization: the attempt that connect() starts.
#include "service/NativeAccessAPI.h"
#include "service/NativeAccessController.h"
#include "service/NativeAccessControllerOperation.h"
#include "service/NativeCloudCredentialStore.h"
#include "platform/Async.h"
#include "platform/NativeScheduled.h"
#include "platform/NativeSharedClock.h"
#include "platform/SerialExecutor.h"

#include <QCoro/QCoroFuture>
#include <QPointer>

namespace {

// Sent as the `method` of the started, completed and failed events alike.
const QString browserDevice = QStringLiteral("browser_device");

// Wraps a ready sentence as a cloud error, so that accessFailureText() takes its first branch and
// not the general text at its end.
NativeAnyError failure(const QString& message)
{
    return NativeAnyError(NativeCloudError::message(message));
}

NativeAnyError couldNotOpenBrowser()
{
    return failure(QStringLiteral("Quirewell could not open secure browser sign-in."));
}

NativeAnyError expired()
{
    return failure(QStringLiteral("The sign-in request expired. Try again."));
}

// Serves both an answer with neither token nor error and an error code the poll loop does not
// know; the service's own description wins when there is one.
NativeAnyError unfinished(const DeviceTokenResponse& answer)
{
    return failure(answer.errorDescription.value_or(QStringLiteral("Browser sign-in could not finish.")));
}

} // namespace

QString accessFailureText(const NativeAnyError& error)
{
    if (const std::optional<NativeCloudError> cloud = error.cloudError())
        return cloud->errorDescription();
    if (error.as<NativeURLError>())
        return QStringLiteral("Quirewell Cloud could not be reached. Check your connection and try again.");
    return QStringLiteral("Something went wrong. Try again.");
}

void NativeAccessController::Operation::cancel()
{
    // The flag covers a timer that fired just before: its fire(true) has already settled the wake,
    // the fire(false) below then does nothing, and wait() still returns false because it reads
    // this flag.
    cancelled = true;
    if (timer)
        timer->cancel();
    // Ends the future that wait() awaits, so the attempt resumes now and not after the rest of its
    // interval.
    if (wake)
        wake->fire(false);
}

void NativeAccessController::cancelOperation()
{
    if (m_operation)
        m_operation->cancel();
    // Only the controller's reference goes; the attempt's coroutines hold their own and still read
    // `cancelled` from it. signInFailed() takes an empty `m_operation` to mean that no newer
    // attempt has begun.
    m_operation.reset();
}

void NativeAccessController::connect()
{
    capture(QStringLiteral("auth_started"), {{QStringLiteral("method"), browserDevice}});
    // The previous attempt is not awaited: it ends on its cancellation path when it next resumes.
    cancelOperation();
    // The new operation must be in place before the old attempt resumes, since signInFailed()
    // compares against it to leave the new attempt's state alone.
    m_operation = std::make_shared<Operation>();
    // The returned task is dropped: the coroutine runs at once up to its first wait and then
    // continues by itself.
    runSignIn(m_operation);
}

void NativeAccessController::openBrowserAgain()
{
    if (m_state.kind != NativeAccessState::Kind::connecting || m_state.verificationURL.isEmpty())
        return;
    const bool opened = m_services.openBrowser && m_services.openBrowser(QUrl(m_state.verificationURL));
    // Publishes only a changed result, keeping the same code and page; a second successful opening
    // changes nothing.
    if (opened != m_state.browserOpened)
        setState(NativeAccessState::connecting(m_state.userCode, m_state.verificationURL, opened));
}

void NativeAccessController::browserCouldNotOpen(const QUrl& page)
{
    // The page is compared in the form signIn() published, page.toString(), so a late report about
    // an earlier attempt's different page is ignored.
    if (m_state.kind != NativeAccessState::Kind::connecting || !m_state.browserOpened
        || m_state.verificationURL != page.toString())
        return;
    setState(NativeAccessState::connecting(m_state.userCode, m_state.verificationURL, false));
}

void NativeAccessController::cancelSignIn()
{
    cancelOperation();
    // Updates the views right away, without waiting for the cancelled attempt to resume and end.
    restoreVisibleState();
}

QCoro::Task<void> NativeAccessController::runSignIn(std::shared_ptr<Operation> operation)
{
    // The controller can be destroyed during the wait, so no member may be touched afterwards
    // until this pointer has been checked.
    const QPointer self(this);
    // Taken before the first wait, so that a sign-out at any later moment of the attempt shows up
    // as a different number.
    const qint64 generation = m_signOutGeneration;
    auto attempt = signIn(operation, generation);
    const std::expected<void, NativeAnyError> outcome = co_await attempt;
    if (!self)
        co_return;
    if (outcome)
        capture(QStringLiteral("auth_completed"), {{QStringLiteral("method"), browserDevice}});
    else
        signInFailed(operation, outcome.error());
}

// Waits out one poll interval; true only when the full time passed and the attempt was not
// cancelled. After the wait it uses nothing but `operation`, so it can finish even when the
// controller is gone.
QCoro::Task<bool> NativeAccessController::wait(std::shared_ptr<Operation> operation, qint64 seconds)
{
    auto wake = std::make_shared<NativeAccessWake>();
    operation->wake = wake;
    // The callback holds its own reference to the wake, which therefore outlives the operation's
    // if the timer fires late.
    operation->timer = m_services.clock->after(double(seconds), [wake] { wake->fire(true); });
    const bool elapsed = co_await wake->future();
    operation->timer.reset();
    operation->wake.reset();
    co_return elapsed && !operation->cancelled;
}

// Asks for a code, shows it, opens the page, polls until the service gives a token, then stores
// and adopts that token. Failures are only returned; runSignIn() passes them to signInFailed(),
// which decides what the views show.
QCoro::Task<std::expected<void, NativeAnyError>> NativeAccessController::signIn(std::shared_ptr<Operation> operation,
                                                                                qint64 generation)
{
    using Failure = std::unexpected<NativeAnyError>;
    const QPointer self(this);
    // A cancelled attempt, or one whose controller went away, ends as cancelled whatever the call it
    // waited for answered.
    const auto stopped = [&] { return !self || operation->cancelled; };
    const Failure cancelled{NativeAnyError(NativeCancellationError{})};

    setState(NativeAccessState::connecting());
    // A local reference keeps the API object alive through the waits, even if the controller goes
    // away meanwhile.
    const std::shared_ptr<NativeAccessAPI> api = m_services.api;
    auto start = api->startDeviceAuthorization();
    const auto device = co_await start;
    if (stopped())
        co_return cancelled;
    if (!device)
        co_return Failure(device.error());
    setState(NativeAccessState::connecting(device->userCode));

    const QUrl page(device->verificationURL, QUrl::StrictMode);
    // A bare path such as "activate" parses as valid but has no scheme, so a browser could not
    // open it; isRelative() catches that case.
    if (!page.isValid() || page.isRelative())
        co_return Failure(couldNotOpenBrowser());
    // Without a browser here the attempt goes on: the views show the page's link beside the code, to open
    // in a browser on any device (what device authorization is for) or here again, and the polls find
    // the approval wherever it was given.
    const bool opened = m_services.openBrowser && m_services.openBrowser(page);
    setState(NativeAccessState::connecting(device->userCode, page.toString(), opened));

    // Counted from the arrival of the answer. The loop tests it before each wait, so with 600 s
    // and a 5 s interval a wait begun at 598 s still gets its poll at about 603 s.
    const QDateTime deadline = m_services.clock->now().addSecs(device->expiresIn);
    // Never polls faster than every 3 s: an interval of 0 or 1 becomes 3, while 5 stays 5.
    qint64 interval = device->interval > 3 ? device->interval : 3;
    QString token;
    for (;;) {
        if (m_services.clock->now() >= deadline)
            co_return Failure(expired());
        auto pause = wait(operation, interval);
        const bool elapsed = co_await pause;
        if (stopped() || !elapsed)
            co_return cancelled;
        auto poll = api->pollDeviceAuthorization(device->deviceCode);
        const auto answer = co_await poll;
        if (stopped())
            co_return cancelled;
        // A poll that fails outright ends the attempt; only the two codes handled below lead to
        // another round.
        if (!answer)
            co_return Failure(answer.error());
        if (answer->accessToken) {
            token = *answer->accessToken;
            break;
        }
        if (!answer->error)
            co_return Failure(unfinished(*answer));
        const QString& code = *answer->error;
        if (code == u"authorization_pending")
            continue;
        if (code == u"slow_down") {
            // The increase lasts for the rest of the attempt: two such answers take an interval of
            // 5 s to 10 and then 15.
            interval += 5;
            continue;
        }
        if (code == u"access_denied")
            co_return Failure(failure(QStringLiteral("Sign-in was canceled in the browser.")));
        if (code == u"expired_token")
            co_return Failure(expired());
        co_return Failure(unfinished(*answer));
    }

    // A sign-out since the attempt began drops the token unstored.
    if (m_signOutGeneration != generation)
        co_return Failure(NativeAnyError(NativeAccessSignedOutMeanwhile{}));
    // The job captures copies, so it can run on the credential queue without reaching into the
    // controller.
    auto store = [credentials = m_services.credentials, token] { return credentials->storeSessionToken(token); };
    auto storing = runOn(*m_credentialQueue, std::move(store));
    const auto stored = co_await storing;
    if (!self)
        co_return cancelled;
    if (!stored)
        co_return Failure(NativeAnyError(stored.error()));
    // Cancelled while the token was written: the token stays stored, as after any later failure, and
    // the next refresh decides about it.
    if (operation->cancelled)
        co_return cancelled;
    // Passes the generation from the start of the attempt, not the current one, so that a sign-out
    // during the token write can still be noticed.
    auto adopting = adoptSession(token, generation);
    auto adopted = co_await adopting;
    if (!self)
        co_return cancelled;
    co_return adopted;
}

void NativeAccessController::signInFailed(const std::shared_ptr<Operation>& operation, const NativeAnyError& error)
{
    // The flag is tested too, because a cancelled attempt can return another error, for instance
    // when storing its token failed.
    if (error.as<NativeCancellationError>() || operation->cancelled) {
        capture(QStringLiteral("auth_failed"),
                {{QStringLiteral("failure"), QStringLiteral("canceled")}, {QStringLiteral("method"), browserDevice}});
        // An attempt that a newer one replaced leaves the newer one's state alone.
        if (!m_operation || m_operation == operation)
            restoreVisibleState();
        return;
    }
    // Counted as canceled, but state and notice stay untouched, so the result of the sign-out is
    // not overwritten.
    if (error.as<NativeAccessSignedOutMeanwhile>()) {
        capture(QStringLiteral("auth_failed"),
                {{QStringLiteral("failure"), QStringLiteral("canceled")}, {QStringLiteral("method"), browserDevice}});
        return;
    }
    capture(QStringLiteral("auth_failed"),
            {{QStringLiteral("failure"), failureCategory(error)}, {QStringLiteral("method"), browserDevice}});
    const QString message = accessFailureText(error);
    // Without an account the failure becomes the state itself. With one, the account replaces the
    // connecting state and the failure goes into the notice beside it.
    if (!m_signedInAccount) {
        setState(NativeAccessState::failed(message));
    } else {
        restoreVisibleState();
        setNotice(NativeAccessNotice::couldNotConnect(message));
    }
}
