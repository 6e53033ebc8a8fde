// Leaving a shared script for good, and the session's part in signing out.

#include "shared_session/NativeSharedSession.h"

#include "shared_keys/NativeMemberKeyring.h"
#include "shared_keys/NativeWrapScheduler.h"
#include "platform/MainThread.h"
#include "platform/NativeScheduled.h"
#include "platform/NativeSharedClock.h"
#include "service/NativeCollaborationAPI.h"
#include "shared/engine/NativeSharedDocumentEngine.h"
#include "shared/engine/NativeSharedLocalStore.h"
#include "shared_session/SessionFlag.h"
#include "shared_session/SessionOnce.h"
#include "shared_session/SessionShared.h"

#include <QDateTime>

#include <algorithm>

namespace {

// Everything signing out waits for shares this budget.
constexpr double SignOutSeconds = 5;

using Work = std::function<QCoro::Task<void>()>;

QCoro::Task<void> runToEnd(Work work, std::shared_ptr<SessionFlag> finished, std::shared_ptr<SessionOnce> once)
{
    auto running = work();
    co_await running;
    finished->set();
    once->resume();
}

// Starts `work` and waits for it at most `limit` seconds of `clock`; whether it ended in time. The work
// runs on to its end either way; no time left answers false at once.
QCoro::Task<bool> within(std::shared_ptr<NativeSharedClock> clock, double limit, Work work)
{
    auto once = std::make_shared<SessionOnce>();
    auto finished = std::make_shared<SessionFlag>();
    runToEnd(std::move(work), finished, once);
    if (!(limit > 0))
        co_return false;
    if (finished->value())
        co_return true;
    std::shared_ptr<NativeScheduled> timer;
    if (clock)
        timer = clock->after(limit, [once] { MainThread::post([once] { once->resume(); }); });
    co_await once->wait();
    if (timer)
        timer->cancel();
    co_return finished->value();
}

} // namespace

QCoro::Task<bool> NativeSharedSession::unsentBeforeLeaving()
{
    const std::shared_ptr<NativeSharedSession> self = shared_from_this();
    const std::shared_ptr<NativeSharedDocumentEngine> engine = m_engine;
    auto flushing = engine->flush();
    co_await flushing;
    if (engine->memoryOnly() >= 1)
        co_return true;
    auto reading = m_store->outbox(m_documentId);
    const auto outbox = co_await reading;
    // An outbox that cannot be read may hold anything.
    if (!outbox)
        co_return true;
    co_return !outbox->isEmpty();
}

QCoro::Task<NativeSharedSession::Result<void>> NativeSharedSession::leave(bool discardingUnsent)
{
    const std::shared_ptr<NativeSharedSession> self = shared_from_this();
    const std::shared_ptr<NativeSharedDocumentEngine> engine = m_engine;

    // The departure goes into the script and out to the others before the service takes access away.
    std::function<QCoro::Task<void>()> restore;
    if (!discardingUnsent && m_keyHooks.recordLeaving) {
        auto recording = m_keyHooks.recordLeaving();
        restore = co_await recording;
        if (restore) {
            auto flushing = engine->flush();
            co_await flushing;
        }
    }

    std::optional<NativeAnyError> failure;
    auto asking = m_token();
    const auto token = co_await asking;
    if (!token) {
        failure = token.error();
    } else {
        auto removing = m_api->removeMember(m_documentId, m_userId, *token);
        const auto removed = co_await removing;
        if (!removed)
            failure = removed.error();
    }
    if (failure) {
        // Still a member: the record says so again, and the session stays open.
        if (restore) {
            auto restoring = restore();
            co_await restoring;
        }
        co_return std::unexpected(*failure);
    }

    auto closing = close();
    co_await closing;
    engine->freeze();
    auto settling = engine->settled();
    co_await settling;
    // What is left on disk goes with the membership; a failed deletion changes nothing for the writer.
    auto purging = m_store->purge(m_documentId);
    co_await purging;
    co_return {};
}

QCoro::Task<void> NativeSharedSession::signOut()
{
    const std::shared_ptr<NativeSharedSession> self = shared_from_this();
    const auto forgetInvites = [this] {
        if (m_keyHooks.forgetUnrecordedInvites)
            m_keyHooks.forgetUnrecordedInvites(m_userId);
    };
    // A session that is closing, or closed: the close ends first, and only the invites are left to forget.
    if (m_closed) {
        if (m_closeWork) {
            auto closing = close();
            co_await closing;
        }
        forgetInvites();
        co_return;
    }
    if (m_signedOutForGood)
        co_return;

    const std::shared_ptr<NativeSharedClock> clock = m_clock;
    const std::shared_ptr<NativeSharedDocumentEngine> engine = m_engine;
    const QDateTime deadline = clock ? clock->now().addMSecs(qint64(SignOutSeconds * 1000)) : QDateTime();
    const auto left = [clock, deadline] {
        return clock ? std::max(0.0, double(clock->now().msecsTo(deadline)) / 1000.0) : SignOutSeconds;
    };

    // What can still be sent is sent within the budget; a flush that runs out of time is left behind and
    // stops with the engine below.
    auto flushing = within(clock, left(), [engine] { return engine->flush(); });
    co_await flushing;

    m_signedOutForGood = true;
    stopNetwork();

    engine->freeze();
    auto settling = within(clock, left(), [engine] { return engine->settled(); });
    co_await settling;

    if (!m_state.stopped || *m_state.stopped == NativeSharedStop::sessionEnded)
        setState([](NativeSharedSessionState& state) { state.stopped = NativeSharedStop::signedOut; });
    showRelay();

    forgetInvites();

    for (const std::shared_ptr<NativeWrapScheduler>& scheduler : QList(m_schedulers)) {
        auto idling = within(clock, left(), [scheduler] { return scheduler->idle(); });
        co_await idling;
    }

    // No key material outlives the sign-out; the marks of unopenable and settled wraps stay.
    if (const auto members = std::dynamic_pointer_cast<NativeMemberKeyring>(m_keyring))
        members->signOut();
    m_shared->setHeldIdentity(false);
    m_identity.reset();
}
