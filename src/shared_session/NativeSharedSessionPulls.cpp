#include "shared_session/NativeSharedSession.h"

#include "shared_keys/NativeWrapScheduler.h"
#include "platform/MainThread.h"
#include "platform/NativeScheduled.h"
#include "platform/NativeSharedClock.h"
#include "shared/engine/NativeSharedDocumentEngine.h"
#include "shared/engine/NativeSharedKeyring.h"
#include "shared_relay/NativeRelayToEngine.h"
#include "shared_relay/NativeSharedRelay.h"
#include "shared_session/SessionMemberList.h"

// Keeping an open script current when relay frames are lost, and noticing, without false alarms, that
// the writer lost access: pulls, the safety pull, catch-up on return, member news, the membership probe,
// the revocation re-check, and stopping and resuming.

namespace {

// Whether `then` is at least `seconds` before `now`; never set, or a clock that went back, counts as long ago.
bool atLeastAgo(const std::optional<QDateTime>& then, const QDateTime& now, double seconds)
{
    if (!then)
        return true;
    const qint64 elapsed = then->msecsTo(now);
    return elapsed < 0 || elapsed >= qint64(seconds * 1000);
}

} // namespace

std::shared_ptr<NativeScheduled>
NativeSharedSession::later(double seconds, std::shared_ptr<NativeScheduled> NativeSharedSession::*timer,
                           std::function<void(NativeSharedSession&)> action)
{
    // The action may reach the main thread after a cancel made there: it checks that it is still the
    // session's timer. The handle is held weakly, so that the clock's action does not keep it.
    auto handle = std::make_shared<std::weak_ptr<NativeScheduled>>();
    const std::weak_ptr<NativeSharedSession> weak = weak_from_this();
    std::shared_ptr<NativeScheduled> scheduled =
        m_clock->after(seconds, MainThread::onMain([weak, handle, timer, action = std::move(action)] {
                           const std::shared_ptr<NativeSharedSession> session = weak.lock();
                           const std::shared_ptr<NativeScheduled> mine = handle->lock();
                           if (!session || !mine || session.get()->*timer != mine || mine->isCancelled())
                               return;
                           (session.get()->*timer).reset();
                           action(*session);
                       }));
    *handle = scheduled;
    return scheduled;
}

void NativeSharedSession::pull()
{
    auto pulling = [](std::shared_ptr<NativeSharedDocumentEngine> engine) -> QCoro::Task<void> {
        auto pulled = engine->pull();
        co_await pulled;
    };
    pulling(m_engine);
}

void NativeSharedSession::refreshKeyThenPull()
{
    auto run = [](std::shared_ptr<NativeSharedKeyring> keyring,
                  std::shared_ptr<NativeSharedDocumentEngine> engine) -> QCoro::Task<void> {
        if (keyring) {
            auto refreshing = keyring->refresh();
            co_await refreshing; // whatever it answers, the pull follows
        }
        auto pulled = engine->pull();
        co_await pulled;
    };
    run(m_keyring, m_engine);
}

void NativeSharedSession::armSafetyPull()
{
    if (m_safetyTimer)
        m_safetyTimer->cancel();
    m_safetyTimer.reset();
    if (m_closed || m_state.stopped || !m_clock)
        return;
    m_safetyTimer = later(safetyPullInterval, &NativeSharedSession::m_safetyTimer, [](NativeSharedSession& session) {
        if (session.m_closed || session.m_state.stopped || !session.m_relay || !session.m_relay->state().isLive())
            return;
        if (!session.m_environment.isActive || session.m_environment.isActive())
            session.pull();
        session.armSafetyPull();
    });
}

void NativeSharedSession::armQuietPull()
{
    if (m_quietTimer)
        m_quietTimer->cancel();
    m_quietTimer.reset();
    // A quiet link delivers nothing while it stays open, and is dropped as dead only after 70 s: until it
    // speaks or drops, the script is pulled so that the writer stays current within seconds.
    const auto quiet = [](const NativeSharedSession& session) {
        return !session.m_closed && !session.m_state.stopped && session.m_clock && session.m_bridge && session.m_relay
            && session.m_relay->state().isLive() && session.m_relay->isQuiet();
    };
    if (!quiet(*this))
        return;
    m_quietTimer = later(quietPullInterval, &NativeSharedSession::m_quietTimer, [quiet](NativeSharedSession& session) {
        if (!quiet(session))
            return;
        session.m_bridge->catchUp();
        session.armQuietPull();
    });
}

void NativeSharedSession::cameBack(bool reconnect)
{
    if (m_closed || m_state.stopped)
        return;
    const QDateTime now = m_clock ? m_clock->now() : QDateTime::currentDateTimeUtc();
    if (atLeastAgo(m_lastActivationPull, now, catchUpSpacing)) {
        m_lastActivationPull = now;
        pull();
    }
    if (reconnect && m_relay && atLeastAgo(m_lastReconnect, now, catchUpSpacing)) {
        m_lastReconnect = now;
        // Only a running relay waiting to retry connects: one live or connecting is left alone.
        m_relay->retrySoon();
    }
}

void NativeSharedSession::membersChanged()
{
    if (m_closed || m_state.stopped)
        return;
    auto refresh = [](std::shared_ptr<NativeSharedSession> session) -> QCoro::Task<void> {
        auto fetching = session->fetchRow();
        co_await fetching; // a row that cannot be had changes nothing here
        const std::shared_ptr<SessionMemberList> list = session->m_members;
        // A fetch already running may have been answered before the change this news tells of.
        auto refreshing = list->refreshAfterChange();
        const auto refreshed = co_await refreshing;
        if (refreshed && session->m_closed)
            co_return;
        if (refreshed) {
            if (const std::optional<QList<NativeSharedMember>> members = list->current())
                session->setState([&](NativeSharedSessionState& state) { state.members = *members; });
            if (session->m_hooks.readKeyChanges) {
                auto reading = session->m_hooks.readKeyChanges();
                co_await reading;
            }
        }
        if (session->m_hooks.scheduleReconcile)
            session->m_hooks.scheduleReconcile();
    };
    refresh(shared_from_this());
    if (m_scheduler)
        m_scheduler->trigger();
    if (m_state.status == NativeSharedSyncStatus::waitingForKey)
        refreshKeyThenPull();
}

void NativeSharedSession::relayDropped(std::optional<int>)
{
    // Every drop counts, a refused upgrade with its status too: what the status means for membership is
    // the probe's to find out, from the script's row.
    if (m_closed || m_state.stopped)
        return;
    ++m_noAnswer;
    if (m_noAnswer < dropsBeforeProbe || m_probing)
        return;
    m_probing = true;
    auto probing = [](std::shared_ptr<NativeSharedSession> session) -> QCoro::Task<void> {
        auto asking = session->probe();
        co_await asking;
        session->m_noAnswer = 0;
    };
    probing(shared_from_this());
}

QCoro::Task<NativeSharedSession::ProbeAnswer> NativeSharedSession::probe()
{
    const std::shared_ptr<NativeSharedSession> self = shared_from_this();
    m_probing = true;
    auto fetching = fetchRow();
    const Result<void> fetched = co_await fetching;
    if (fetched) {
        m_probing = false;
        co_return ProbeAnswer::stillMember;
    }
    if (const auto* error = fetched.error().as<NativeSharedSyncError>()) {
        switch (error->kind()) {
        case NativeSharedSyncError::Kind::refused:
            if (error->code() == NativeCollaborationCode::notAMember) {
                // The service's word alone never removes: the engine's own finding after a pull does.
                const std::shared_ptr<NativeSharedDocumentEngine> engine = m_engine;
                auto pulling = engine->pull();
                co_await pulling;
                if (engine->removed())
                    stop(NativeSharedStop::removed);
            }
            break;
        case NativeSharedSyncError::Kind::collaborationOff:
            stop(NativeSharedStop::collaborationOff);
            break;
        case NativeSharedSyncError::Kind::signedOut:
            stop(NativeSharedStop::sessionEnded);
            break;
        default:
            break;
        }
    }
    m_probing = false;
    co_return m_state.stopped ? ProbeAnswer::sessionStopped : ProbeAnswer::undecided;
}

QCoro::Task<void> NativeSharedSession::afterRevoked()
{
    if (m_closed || m_state.stopped)
        co_return;
    const std::shared_ptr<NativeSharedSession> self = shared_from_this();
    const std::shared_ptr<NativeSharedDocumentEngine> engine = m_engine;
    auto settling = engine->settled();
    co_await settling;
    // The engine's removal event stops the session itself.
    if (m_closed || m_state.stopped || engine->removed())
        co_return;
    auto asking = probe();
    const ProbeAnswer answer = co_await asking;
    if (answer != ProbeAnswer::undecided || m_closed || m_state.stopped)
        co_return;
    m_revokedWait = m_revokedWait <= 0 ? firstRevokedWait : std::min(m_revokedWait * 2, longestRevokedWait);
    if (m_revokedTimer)
        m_revokedTimer->cancel();
    m_revokedTimer.reset();
    if (!m_clock)
        co_return;
    m_revokedTimer = later(m_revokedWait, &NativeSharedSession::m_revokedTimer, [](NativeSharedSession& session) {
        auto again = [](std::shared_ptr<NativeSharedSession> held) -> QCoro::Task<void> {
            auto after = held->afterRevoked();
            co_await after;
        };
        again(session.shared_from_this());
    });
}

void NativeSharedSession::stop(NativeSharedStop reason)
{
    if (m_closed)
        return;
    // Of the stopped sessions, only one whose sign-in ended may still learn that the writer was removed.
    if (m_state.stopped && !(*m_state.stopped == NativeSharedStop::sessionEnded && reason == NativeSharedStop::removed))
        return;
    setState([&](NativeSharedSessionState& state) { state.stopped = reason; });
    stopNetwork();
    showRelay();
}

void NativeSharedSession::resume(NativeSharedStop from)
{
    // A removed or signed-out writer's session is never resumed: a new session replaces it.
    if (from == NativeSharedStop::removed || from == NativeSharedStop::signedOut)
        return;
    if (m_state.stopped != from || m_closed || m_signedOutForGood)
        return;
    setState([](NativeSharedSessionState& state) { state.stopped.reset(); });
    m_noAnswer = 0;
    m_revokedWait = 0;
    startNetwork();
    refreshKeyThenPull();
}

void NativeSharedSession::resume()
{
    resume(NativeSharedStop::sessionEnded);
}

void NativeSharedSession::restartAfterCollaborationOff()
{
    resume(NativeSharedStop::collaborationOff);
}

void NativeSharedSession::libraryChanged()
{
    membersChanged();
}
