/*
 * Gathers the windows and windowless sessions of the application into one participant list and
 * runs NativeSharedSignOut::prepare over it. begin() publishes a future in the shared m_running
 * slot before it starts the detached run(), and run() empties the slot and finishes the promise at
 * its end. While the slot is filled, further calls get the same future.
 */
#include "shared_window/NativeSharedSignOutRun.h"

#include "shared/store/NativeSharedFileStore.h"
#include "shared_session/NativeSharedEngines.h"
#include "shared_session/NativeSharedSession.h"
#include "shared_session/NativeSignOutParticipant.h"
#include "shared_window/NativeSharedSignOut.h"
#include "shared_window/NativeSharedWindow.h"

#include <QPromise>

namespace {

// A session that no window shows, in the sign-out: its own sign-out when it takes part in one, else it
// stops for sign-out.
class SessionParticipant final : public NativeSignOutParticipant {
public:
    // Adapts a session to the participant interface; the session must not be null, as
    // signOutUserId() reads it. With no window there are no held edits to hand over here, so
    // flushHeld() ends at once.
    explicit SessionParticipant(std::shared_ptr<NativeSharedSession> session)
        : m_session(std::move(session))
    {}
    QString signOutUserId() const override { return m_session->userId(); }
    QCoro::Task<void> flushHeld() override { co_return; }
    QCoro::Task<void> signOut() override { return NativeSharedSignOut::endSession(m_session); }

private:
    std::shared_ptr<NativeSharedSession> m_session;
};

// Takes the parts by value, so a later setParts() does not reach a sign-out under way. The slot
// and the promise are shared with it, so it can end without the object that began it.
QCoro::Task<void> run(QString userId, NativeSharedSignOutRun::Parts app,
                      std::shared_ptr<std::optional<QFuture<void>>> running, std::shared_ptr<QPromise<void>> promise)
{
    // Windows first, then the sessions no window shows: none is signed out twice.
    QList<std::shared_ptr<NativeSignOutParticipant>> participants;
    // Addresses for comparison only; they are not dereferenced and keep no session alive.
    QList<const void*> shown;
    if (app.windows) {
        for (const std::shared_ptr<NativeSharedWindow>& window : app.windows()) {
            shown.append(window->currentSession().get());
            participants.append(window);
        }
    }
    if (app.engines) {
        for (const std::shared_ptr<NativeSharedSession>& session : app.engines->heldSessions()) {
            if (!shown.contains(session.get()))
                participants.append(std::make_shared<SessionParticipant>(session));
        }
    }
    const auto store =
        std::make_shared<NativeSharedFileStore>(NativeSharedEngines::storeDirectory(userId, app.storeRoot));
    // No account known: no token, so nothing is posted.
    const auto signedIn = app.signedInUser ? app.signedInUser : [] { return std::optional<QString>(); };
    const NativeSharedSignOut::Token token = NativeSharedEngines::tokenSource(userId, signedIn, app.credentials);
    auto preparing = NativeSharedSignOut::prepare(userId, participants, store, app.api, token, app.clock,
                                                  app.librarySignedOut, app.forgetUnrecordedInvites, app.keyDirectories,
                                                  app.supportLog, app.signedOutNotice);
    co_await preparing;
    // Emptied before the promise finishes: whoever is woken by the future finds no running
    // sign-out and can begin the next one.
    running->reset();
    promise->finish();
}

} // namespace

NativeSharedSignOutRun::NativeSharedSignOutRun(Parts parts)
    : m_parts(std::move(parts))
{}

void NativeSharedSignOutRun::setParts(Parts parts)
{
    m_parts = std::move(parts);
}

std::optional<QFuture<void>> NativeSharedSignOutRun::current() const
{
    return *m_running;
}

QFuture<void> NativeSharedSignOutRun::begin(const QString& userId)
{
    // The running future is returned even when `userId` differs, so a second account is not signed
    // out by this call.
    if (*m_running)
        return **m_running;
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    *m_running = promise->future();
    // Copied before run() starts. That coroutine runs at once and, if nothing in it suspends, has
    // already emptied the slot when it returns, so reading the slot afterwards would find no
    // future.
    const QFuture<void> future = **m_running;
    run(userId, m_parts, m_running, promise);
    return future;
}
