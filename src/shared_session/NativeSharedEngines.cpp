/*
 * Registers shared sessions by user and document id, with one held session per key. openSession()
 * hands out the held session, joins an opening in flight or starts run(), which waits for an old
 * session of that key to finish closing, calls the opener, stores the session and wakes the
 * callers. close() moves a session from the held table to the closing one, and forgetWhenClosed()
 * removes it there at its real end. leaveApplication() drops openings and held sessions and bars
 * new ones. inApp() supplies the opener that builds a session from the application's parts.
 */
#include "shared_session/NativeSharedEngines.h"

#include "crypto/E2EEAccountKey.h"
#include "shared_keys/NativeIdentityRequests.h"
#include "shared_keys/NativeIdentitySessionError.h"
#include "shared_keys/NativeKeyDirectories.h"
#include "shared_keys/NativeKeyDirectory.h"
#include "platform/Async.h"
#include "platform/NativeSystemClock.h"
#include "service/NativeAccessController.h"
#include "service/NativeCloudAPIClient.h"
#include "service/NativeCloudCredentialStore.h"
#include "reporting/support/NativeSupportLog.h"
#include "shared/store/NativeSharedFileStore.h"

#include <QCoreApplication>
#include <QCoro/QCoroThread>
#include <QDir>
#include <QThread>

#include <coroutine>
#include <vector>

// One opening in flight: every caller waits for the same end.
struct NativeSharedEngines::Opening {
    // Lets run() tell its own table entry from another opening's under the same key.
    qint64 id = 0;
    // The application went while this opening ran.
    bool left = false;
    // Stays set after the end, so a caller that starts waiting late still finds it.
    std::optional<Result> result;
    std::vector<std::coroutine_handle<>> waiting;

    struct Wait {
        Opening& opening;
        // A QCoro task starts running when it is called, so run() may have finished before
        // openSession() gets to wait. Suspending then would add a handle after finish() had
        // emptied the list, and nobody would resume it.
        bool await_ready() const noexcept { return opening.result.has_value(); }
        void await_suspend(std::coroutine_handle<> handle) { opening.waiting.push_back(handle); }
        Result await_resume() const { return *opening.result; }
    };
    Wait wait() { return Wait{*this}; }

    void finish(Result answer)
    {
        // The result is set first because await_resume() reads it, and the handles are moved out
        // so that a woken caller cannot change the list being walked.
        result = std::move(answer);
        const std::vector<std::coroutine_handle<>> woken = std::exchange(waiting, {});
        for (const std::coroutine_handle<> handle : woken)
            handle.resume();
    }
};

namespace {

// Waits until the session has finished closing; sessions answer at once once they have.
QCoro::Task<void> untilClosed(std::shared_ptr<NativeSharedSession> session)
{
    auto finished = session->finishedClosing();
    co_await finished;
}

} // namespace

std::shared_ptr<NativeSharedEngines> NativeSharedEngines::make(Opener opener,
                                                               std::function<std::optional<QString>()> signedInUser)
{
    return std::shared_ptr<NativeSharedEngines>(new NativeSharedEngines(std::move(opener), std::move(signedInUser)));
}

NativeSharedEngines::NativeSharedEngines(Opener opener, std::function<std::optional<QString>()> signedInUser)
    : m_opener(std::move(opener))
    , m_signedInUser(std::move(signedInUser))
{}

std::shared_ptr<NativeSharedEngines> NativeSharedEngines::inApp(App app)
{
    // Copied before `app` is moved into the opener below: the order in which call arguments are
    // evaluated is not fixed, so reading it there could find a moved-from function.
    auto signedIn = app.signedInUser;
    // Requests of the registry's own when none are given, kept with the registry's opener.
    std::shared_ptr<NativeIdentityRequests> own = app.identities ? nullptr : std::make_shared<NativeIdentityRequests>();
    if (own)
        app.identities = own.get();
    // app.identities is a bare pointer. Capturing `own` beside it keeps the object alive as long
    // as the opener or a copy of it exists, and run() holds such a copy while it opens.
    return make(
        [app = std::move(app), own](NativeSharedLibraryRow row, QString userId) {
            return openInApp(app, std::move(row), std::move(userId));
        },
        std::move(signedIn));
}

std::optional<QString> NativeSharedEngines::signedInUser() const
{
    return m_signedInUser ? m_signedInUser() : std::nullopt;
}

bool NativeSharedEngines::bind(ScreenplayDocument& document, const std::shared_ptr<CloudSharedSessionControl>& session,
                               const NativeSharedLibraryRow& row, const std::optional<NativeSharedOpened>& opened)
{
    // For an open session of this registry's own type m_bind alone decides; when it refuses, the
    // base class is not asked. Other sessions, closed ones and a registry without a binder go to
    // the base class.
    if (auto own = std::dynamic_pointer_cast<NativeSharedSession>(session); own && !own->isClosed() && m_bind) {
        if (m_bind(document, own, row, opened))
            return true;
    } else if (CloudSharedEngines::bind(document, session, row, opened)) {
        return true;
    }
    // Nothing took the session, so an open one of our own is closed rather than left held. The
    // task is not awaited: closing has begun with the call, and bind() returns false without
    // waiting for its end.
    if (auto own = std::dynamic_pointer_cast<NativeSharedSession>(session); own && !own->isClosed())
        close(std::move(own));
    return false;
}

void NativeSharedEngines::setWindows(Binder bind, SessionOf sessionOf)
{
    m_bind = std::move(bind);
    m_sessionOf = std::move(sessionOf);
}

std::shared_ptr<CloudSharedSessionControl> NativeSharedEngines::session(const ScreenplayDocument& document) const
{
    if (m_sessionOf)
        return m_sessionOf(document);
    return CloudSharedEngines::session(document);
}

void NativeSharedEngines::leaveApplication()
{
    // Set before anything else, so an openSession() made by a session while it is told to leave is
    // already refused.
    m_left = true;
    // The openings in flight end without the registry: each caller still hears its own.
    for (const auto& [key, opening] : std::exchange(m_opening, {}))
        opening->left = true;
    // The table is emptied before the sessions are told, so a call back into the registry finds
    // none of them held and cannot disturb the loop.
    const auto held = std::exchange(m_held, {});
    for (const auto& [key, session] : held)
        session->leaveApplication();
    // Sessions still closing are told too, but their entries stay for forgetWhenClosed() to
    // remove.
    for (const auto& [key, session] : m_closing)
        session->leaveApplication();
}

QList<std::shared_ptr<NativeSharedSession>> NativeSharedEngines::heldSessions() const
{
    QList<std::shared_ptr<NativeSharedSession>> sessions;
    for (const auto& [key, session] : m_held)
        sessions.append(session);
    return sessions;
}

QCoro::Task<NativeSharedEngines::Result> NativeSharedEngines::openSession(NativeSharedLibraryRow row, QString userId)
{
    // Nothing opens for an application that went.
    if (m_left)
        co_return std::unexpected(NativeAnyError(NativeCancellationError{}));
    const Key key{userId, row.id};
    if (const auto held = m_held.find(key); held != m_held.end())
        co_return NativeSharedSessionRef{held->second};
    if (const auto running = m_opening.find(key); running != m_opening.end()) {
        // A copy of the pointer, because run() erases the table entry before it wakes its callers
        // and the iterator is no longer valid then.
        const std::shared_ptr<Opening> opening = running->second;
        co_return co_await opening->wait();
    }

    auto opening = std::make_shared<Opening>();
    opening->id = ++m_flights;
    // Entered before run() is called, since run() may finish within that call and looks for this
    // entry to erase it. Entered afterwards, a finished opening would stay in the table and keep
    // answering later callers with its old result.
    m_opening[key] = opening;
    // Its own task: a caller that stops waiting does not stop the opening.
    run(weak_from_this(), opening, key, std::move(row), std::move(userId), m_opener);
    const Result result = co_await opening->wait();
    // run() has stored the session and removed the in-flight entry already.
    co_return result;
}

// Takes all it needs by value and the registry weakly, so the opening can go on after the caller's
// frame, or the registry itself, is gone.
QCoro::Task<void> NativeSharedEngines::run(std::weak_ptr<NativeSharedEngines> weak, std::shared_ptr<Opening> opening,
                                           Key key, NativeSharedLibraryRow row, QString userId, Opener opener)
{
    if (const std::shared_ptr<NativeSharedEngines> self = weak.lock()) {
        // The opener is not called while an earlier session of the same key is still closing. The
        // session pointer is copied because forgetWhenClosed() may erase the entry during the
        // wait.
        const auto closing = self->m_closing.find(key);
        if (closing != self->m_closing.end()) {
            const std::shared_ptr<NativeSharedSession> old = closing->second;
            auto finished = untilClosed(old);
            co_await finished;
        }
    }
    auto opened = opener(std::move(row), std::move(userId));
    Result result = co_await opened;
    // An opener that reports success without a session is turned into an error, so that the code
    // below and the callers may use the session of a good result unchecked.
    if (result && !result->session)
        result = std::unexpected(NativeAnyError(NativeSharedSyncError::invalidResponse()));

    // Locked anew, as no strong reference to the registry was held while the opener ran.
    const std::shared_ptr<NativeSharedEngines> self = weak.lock();
    // A session opened after the application went has no application to use.
    if (result && opening->left)
        result->session->leaveApplication();
    // Stored only when the registry still exists and the application has not left. In the other
    // cases the callers still receive the result, but no table holds the session.
    if (self && !opening->left) {
        if (result)
            self->m_held[key] = result->session;
        const auto entry = self->m_opening.find(key);
        if (entry != self->m_opening.end() && entry->second->id == opening->id)
            self->m_opening.erase(entry);
    }
    // Comes last because callers are resumed inside this call: one that asks for the same key
    // again must find the held session, not this opening.
    opening->finish(std::move(result));
}

QCoro::Task<std::expected<CloudSharedSessionRef, NativeAnyError>>
NativeSharedEngines::open(const NativeSharedLibraryRow& row, const QString& userId)
{
    // The references are copied into openSession()'s parameters before this coroutine first
    // suspends, so the caller's row and user id need not outlive the call.
    auto opening = openSession(row, userId);
    const Result result = co_await opening;
    if (!result)
        co_return std::unexpected(result.error());
    co_return CloudSharedSessionRef{result->session};
}

QCoro::Task<void> NativeSharedEngines::close(std::shared_ptr<NativeSharedSession> session)
{
    if (!session)
        co_return;
    const Key key{session->userId(), session->documentId()};
    // Compared by pointer, since the key may by now belong to a newer session that has to stay
    // held.
    if (const auto held = m_held.find(key); held != m_held.end() && held->second == session)
        m_held.erase(held);
    // Entered before close() is called, so an opening that starts while the session closes finds
    // it here and waits.
    m_closing[key] = session;
    auto closing = session->close();
    co_await closing;
    // The end of close() is not taken as the end of closing. This task waits for finishedClosing()
    // on its own, and the caller is not held up by it.
    forgetWhenClosed(weak_from_this(), session, key);
}

QCoro::Task<void> NativeSharedEngines::forgetWhenClosed(std::weak_ptr<NativeSharedEngines> weak,
                                                        std::shared_ptr<NativeSharedSession> session, Key key)
{
    auto finished = untilClosed(session);
    co_await finished;
    const std::shared_ptr<NativeSharedEngines> self = weak.lock();
    if (!self)
        co_return;
    // Another session with the same key may have replaced the entry during the wait; only this
    // session's own entry is erased.
    if (const auto closing = self->m_closing.find(key); closing != self->m_closing.end() && closing->second == session)
        self->m_closing.erase(closing);
}

QString NativeSharedEngines::storeDirectory(const QString& userId, const QString& root)
{
    if (root.isEmpty())
        return NativeSharedFileStore::defaultDirectory(userId);
    // A root of /data gives /data/Shared/ followed by the user's folder name.
    return QDir(root).filePath(QStringLiteral("Shared/") + NativeSharedFileStore::folderName(userId));
}

// Builds a function that yields the session token only if `userId` is signed in both before and
// after the keyring is read. If another user signs in during the read, the first check passes and
// the second fails, so the token is not returned under the wrong user.
NativeSharedEngines::TokenSource
NativeSharedEngines::tokenSource(QString userId, std::function<std::optional<QString>()> signedInUser,
                                 std::shared_ptr<NativeCloudCredentialStoring> credentials)
{
    return [userId = std::move(userId), signedInUser = std::move(signedInUser),
            credentials = std::move(credentials)]() -> QCoro::Task<std::expected<QString, NativeAnyError>> {
        const auto signedOut = [] { return std::unexpected(NativeAnyError(NativeSharedSyncError::signedOut())); };
        QThread* caller = QThread::currentThread();
        // Without an application object the calling thread counts as the main one, and the moves
        // between threads fall away.
        QThread* main = QCoreApplication::instance() ? QCoreApplication::instance()->thread() : caller;
        // Called only after moving to the main thread, so signedInUser is not asked from the
        // engine's thread.
        const auto isUser = [&] { return signedInUser && signedInUser() == userId; };

        if (caller != main)
            co_await QCoro::moveToThread(main);
        const bool before = isUser();
        // Back to the caller's thread before any return, so that its coroutine goes on where it
        // started.
        if (caller != main)
            co_await QCoro::moveToThread(caller);
        if (!before || !credentials)
            co_return signedOut();

        // The keyring may block: read it off the main thread, one read at a time.
        auto read = [credentials] { return credentials->loadSessionToken(); };
        auto reading = runOn(NativeAccessController::sharedCredentialQueue(), std::move(read));
        const std::expected<std::optional<QString>, NativeCloudError> token = co_await reading;

        if (caller != main)
            co_await QCoro::moveToThread(main);
        const bool after = isUser();
        if (caller != main)
            co_await QCoro::moveToThread(caller);
        // A keyring failure is reported as itself, ahead of the signed-out answer that covers a
        // missing token, an empty one and a changed user.
        if (!token)
            co_return std::unexpected(NativeAnyError(token.error()));
        if (!token->has_value() || (*token)->isEmpty() || !after)
            co_return signedOut();
        co_return **token;
    };
}

QCoro::Task<NativeSharedEngines::Result> NativeSharedEngines::openInApp(App app, NativeSharedLibraryRow row,
                                                                        QString userId)
{
    // Both checks come before anything is built: there must be an account key, and the identity in
    // use must be that of `userId`. A missing callback counts as a missing value and ends in the
    // same error.
    const std::shared_ptr<const E2EEAccountKey> account = app.accountKey ? app.accountKey() : nullptr;
    if (!account)
        co_return std::unexpected(NativeAnyError(NativeIdentitySessionError::encryptionOff));
    const std::optional<QString> inUse = app.identityInUse ? app.identityInUse() : std::nullopt;
    if (!inUse || *inUse != userId)
        co_return std::unexpected(NativeAnyError(NativeIdentitySessionError::encryptionOff));

    const QUrl baseURL = app.baseURL.isEmpty() ? NativeCloudAPIClient::defaultBaseURL() : app.baseURL;
    // No session of its own: each thread that calls gets its own, so the engine's thread may use it.
    auto api = std::make_shared<const NativeCloudAPIClient>(
        baseURL, nullptr, NativeCloudAPIClient::Reports{app.supportLog, app.notifications});
    // The relay, the session and the identity request all use this one source, so each token they
    // ask for goes through the same user checks.
    const TokenSource token = tokenSource(userId, app.signedInUser, app.credentials);
    auto store = std::make_shared<NativeSharedFileStore>(storeDirectory(userId, app.storeRoot));

    NativeSharedSession::Parts parts;
    parts.row = row;
    parts.userId = userId;
    parts.api = api;
    parts.token = token;
    parts.store = store;
    // With keyDirectories given, the directory comes from there; otherwise this session gets one
    // of its own over the same store.
    parts.directory =
        app.keyDirectories ? app.keyDirectories->of(userId, store) : std::make_shared<NativeKeyDirectory>(store);
    // Parts the application left out are replaced here: a system clock for a missing one, and the
    // system environment when the given one is not active.
    parts.clock = app.clock ? app.clock : std::make_shared<NativeSystemClock>();
    parts.relay = NativeSharedSession::urlSessionRelay(baseURL, row.id, token);
    parts.environment = app.environment.isActive ? app.environment : NativeSharedSessionEnvironment::system();
    parts.supportLog = api->supportLog;
    parts.analytics = app.analytics;
    parts.keyring = app.keyring;
    parts.holdLog = app.holdLog;
    parts.wrapRuns = app.wrapRuns;
    parts.unrecordedInvites = app.unrecordedInvites;

    NativeSharedSession::OpenArguments arguments;
    arguments.parts = std::move(parts);
    arguments.firstPage = app.firstPage;
    // Only the pointer goes into the function, not the whole App, so the object it points to has
    // to live as long as the session may ask for its identity.
    NativeIdentityRequests* identities = app.identities;
    // The key pair is not fetched here. The session receives a function to call when it needs one,
    // and the captured account, client, store and token source stay alive with it.
    arguments.identity = [identities, userId, account, api, token, store,
                          recheck =
                              app.recheckAccount]() -> QCoro::Task<NativeSharedSession::Result<NativeIdentityKeyPair>> {
        auto asking = identities->identity(userId, account, api, token, store, recheck);
        co_return co_await asking;
    };
    auto opening = NativeSharedSession::open(std::move(arguments));
    co_return co_await opening;
}
