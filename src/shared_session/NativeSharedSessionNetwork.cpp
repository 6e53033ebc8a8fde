/*
 * Runs a session's connection to the others from start to close. Starting builds a presence
 * channel on the relay and a wrap scheduler; the relay's frames and states then pass to the engine
 * bridge and to presence, and some states or service errors stop the session. What the user sees
 * of the relay is worked out in one place from the session's stop and the relay's own state.
 * Closing marks the session closed first, then takes the network down, and leaves flushing and
 * shutting the engine to a background task that the caller awaits for a limited time.
 */
#include "shared_session/NativeSharedSession.h"

#include "shared_keys/NativeMemberKeyring.h"
#include "shared_keys/NativeWrapScheduler.h"
#include "platform/MainThread.h"
#include "platform/NativeScheduled.h"
#include "platform/NativeSharedClock.h"
#include "service/NativeCollaborationAPI.h"
#include "shared/engine/NativeSharedDocumentEngine.h"
#include "shared/engine/NativeSharedKeyring.h"
#include "shared_relay/NativeRelayToEngine.h"
#include "shared_relay/presence/NativePresenceChannel.h"
#include "shared_session/SessionFlag.h"
#include "shared_session/SessionMemberList.h"
#include "shared_session/SessionOnce.h"
#include "shared_session/NativeUnrecordedInvites.h"
#include "shared_session/SessionShared.h"

#include <coroutine>
#include <vector>

// The session's network: the relay, presence and the wrap scheduler while it runs, the stops the service
// calls for, and closing. Pulls, the probe and stopping are in NativeSharedSessionPulls.cpp.

namespace {

// Coroutines waiting for one moment, resumed on the main thread.
struct Moment {
    bool reached = false;
    std::vector<std::coroutine_handle<>> waiting;

    struct Wait {
        Moment& moment;
        bool await_ready() const noexcept { return moment.reached; }
        void await_suspend(std::coroutine_handle<> handle) { moment.waiting.push_back(handle); }
        void await_resume() const noexcept {}
    };
    Wait wait() { return Wait{*this}; }

    // The flag is set before anyone is resumed, so a coroutine that waits again passes straight
    // through. The handles are moved out first, because a resumed coroutine may reach this object
    // while the loop runs.
    void reach()
    {
        reached = true;
        for (const std::coroutine_handle<> handle : std::exchange(waiting, {}))
            handle.resume();
    }
};

} // namespace

// Shared by the callers of close() and by its background task, so it outlives whichever of them
// ends first.
struct NativeSharedSession::Closing {
    // The first close() sets this and does the work; later calls find it set and only wait.
    bool started = false;
    Moment stepsDone;      // close() returns
    Moment backgroundDone; // finishedClosing() returns
};

// Does nothing once the session is closed or stopped. Presence needs both a relay and a keyring,
// and is ready before the relay starts so that it misses none of its first states.
void NativeSharedSession::startNetwork()
{
    if (m_closed || m_state.stopped)
        return;
    if (m_relay) {
        if (m_keyring) {
            const std::weak_ptr<NativeSharedSession> weak = weak_from_this();
            // A channel from an earlier start is stopped before it is replaced.
            if (m_presence)
                m_presence->stop();
            m_presence = NativePresenceChannel::make(
                NativePresenceChannel::Relay::of(m_relay), m_documentId, m_userId, m_keyring, m_clock,
                [weak](const QList<NativeRosterPeer>& peers) {
                    const auto session = weak.lock();
                    if (session && !session->m_closed)
                        session->setState([&](NativeSharedSessionState& state) { state.peers = peers; });
                });
            // updatePresence remembers the writer's place even without a channel, so a new channel
            // is given it at once.
            if (m_lastPresence)
                m_presence->update(*m_lastPresence);
        }
        m_relay->start();
    }
    // Key wraps run even without a relay.
    if (m_hooks.makeScheduler) {
        if (std::shared_ptr<NativeWrapScheduler> scheduler = m_hooks.makeScheduler()) {
            m_scheduler = scheduler;
            // The list keeps schedulers that stopNetwork has already stopped, because closing and
            // signing out wait until each of them is idle.
            m_schedulers.append(scheduler);
            scheduler->start();
        }
    }
    showRelay();
}

// May run twice, as when a session is closed after signing out: timers and presence are emptied
// after they are stopped, so the second run passes over them. The relay object is stopped but
// kept.
void NativeSharedSession::stopNetwork()
{
    if (m_safetyTimer)
        m_safetyTimer->cancel();
    m_safetyTimer.reset();
    if (m_quietTimer)
        m_quietTimer->cancel();
    m_quietTimer.reset();
    if (m_revokedTimer)
        m_revokedTimer->cancel();
    m_revokedTimer.reset();
    if (m_presence) {
        m_presence->stop();
        m_presence.reset();
    }
    if (m_relay)
        m_relay->stop();
    // Stopped for good; closing still waits for it through the list.
    if (const std::shared_ptr<NativeWrapScheduler> scheduler = std::exchange(m_scheduler, nullptr))
        scheduler->stop();
    setState([](NativeSharedSessionState& state) { state.peers.clear(); });
}

void NativeSharedSession::showRelay()
{
    // Offline stands when there is no relay, and also when the relay says notAMember while the
    // session itself has not stopped: the relay's word alone is not shown as a removal.
    NativeRelayState shown = NativeRelayState::offline();
    if (m_state.stopped) {
        switch (*m_state.stopped) {
        case NativeSharedStop::removed:
            shown = NativeRelayState::stopped(NativeRelayStop::notAMember);
            break;
        case NativeSharedStop::collaborationOff:
            shown = NativeRelayState::stopped(NativeRelayStop::collaborationOff);
            break;
        case NativeSharedStop::signedOut:
        case NativeSharedStop::sessionEnded:
            shown = NativeRelayState::stopped(NativeRelayStop::signedOut);
            break;
        }
    } else if (m_relay && m_relay->state() != NativeRelayState::stopped(NativeRelayStop::notAMember)) {
        shown = m_relay->state();
    }
    setState([&](NativeSharedSessionState& state) { state.relay = shown; });
}

void NativeSharedSession::relayFrame(const NativeRelayFrame& frame)
{
    if (m_closed || m_state.stopped)
        return;
    if (m_bridge)
        m_bridge->frame(frame);
    if (m_presence)
        m_presence->frame(frame);
}

void NativeSharedSession::relayState(const NativeRelayState& state)
{
    // A late state changes nothing in a session that has ended; what is shown is only worked out
    // again from the stop.
    if (m_closed || m_state.stopped) {
        showRelay();
        return;
    }
    if (m_bridge)
        m_bridge->state(state);
    // The channel re-sends the writer's presence when live, keeps its roster while connecting and empties
    // it otherwise.
    if (m_presence)
        m_presence->state(state);
    if (state.isLive()) {
        m_noAnswer = 0;
        m_revokedWait = 0;
        armSafetyPull();
    } else {
        // The safety pull armed above belongs to a live relay, so leaving that state cancels it.
        if (m_safetyTimer)
            m_safetyTimer->cancel();
        m_safetyTimer.reset();
        if (state == NativeRelayState::stopped(NativeRelayStop::signedOut))
            stop(NativeSharedStop::sessionEnded);
        else if (state == NativeRelayState::stopped(NativeRelayStop::collaborationOff))
            stop(NativeSharedStop::collaborationOff);
    }
    showRelay();
}

// Lets the bridge catch up now and arms a pull for later.
void NativeSharedSession::relayQuiet()
{
    if (m_closed || m_state.stopped || !m_bridge)
        return;
    m_bridge->catchUp();
    armQuietPull();
}

// Only these two kinds end the session; other errors pass without effect here. A signed-out answer
// becomes sessionEnded, which signOut() may later turn into signedOut.
void NativeSharedSession::heardFromServer(const NativeSharedSyncError& error)
{
    if (m_closed || m_state.stopped)
        return;
    if (error.kind() == NativeSharedSyncError::Kind::collaborationOff)
        stop(NativeSharedStop::collaborationOff);
    else if (error.kind() == NativeSharedSyncError::Kind::signedOut)
        stop(NativeSharedStop::sessionEnded);
}

QCoro::Task<NativeSharedSession::Result<void>> NativeSharedSession::fetchRow()
{
    const std::shared_ptr<NativeSharedSession> self = shared_from_this();
    // Numbers the fetches so that only the latest counts: if fetch 5 starts while 4 is under way,
    // the answer to 4 finds 5 in the counter and is dropped.
    const qint64 ticket = ++m_rowFetches;
    auto asking = m_token();
    const auto token = co_await asking;
    if (!token)
        co_return std::unexpected(token.error());
    auto fetching = m_api->sharedRow(m_documentId, *token);
    const auto row = co_await fetching;
    if (!row)
        co_return std::unexpected(row.error());
    // An answer that is out of date or for another document is not a failure to the caller, so it
    // returns success without touching the state.
    if (ticket != m_rowFetches || m_closed || row->id != m_documentId)
        co_return {};
    // Taken before setState overwrites it, as the check at the end needs the access from before
    // this row.
    const NativeSharedAccess before = m_state.access;
    m_shared->setCurrentAccess(row->access);
    setState([&](NativeSharedSessionState& state) {
        state.access = row->access;
        state.role = row->role;
        state.listenAndAnalysisAllowed = row->listenAndAnalysisAllowed;
    });
    m_rowAsksRotation = row->rotationRequired;
    m_rowSignature = rotationRowSignature(*row);
    // Every such row asks; the rotation decides whether to act.
    if (m_rowAsksRotation && m_hooks.rotateSoon)
        m_hooks.rotateSoon();
    // Only the step from Read to Edit flushes; a row that repeats Edit does not.
    if (before == NativeSharedAccess::Read && row->access == NativeSharedAccess::Edit) {
        auto flushing = m_engine->flush();
        co_await flushing;
    }
    co_return {};
}

// The first call does the closing, and any further one waits for the same steps to end.
QCoro::Task<void> NativeSharedSession::close()
{
    const std::shared_ptr<NativeSharedSession> self = shared_from_this();
    if (!m_closeWork)
        m_closeWork = std::make_shared<Closing>();
    const std::shared_ptr<Closing> work = m_closeWork;
    if (work->started) {
        co_await work->stepsDone.wait();
        co_return;
    }
    work->started = true;

    // Decided from the state as it is before anything is taken down. Without Edit access, or after
    // a stop, nothing is flushed.
    const bool flush = m_state.access == NativeSharedAccess::Edit && !m_state.stopped;
    // signOut() has already frozen the engine and waited for it within its budget, so the engine
    // is not closed again here.
    const bool closeEngine = !m_signedOutForGood;
    // Set before the steps below, so that callbacks they set off return early instead of working
    // on a closing session.
    m_closed = true;
    // Emptied before it is called, so the listening is ended once.
    if (auto stopListening = std::exchange(m_stopListening, {}))
        stopListening();
    stopNetwork();
    m_listeners.clear();
    stopReadingEvents();
    if (m_hooks.cancelRotationRetry)
        m_hooks.cancelRotationRetry();

    // The task is obtained now, but the background awaits it only after the flush.
    std::optional<QCoro::Task<void>> rotation;
    if (m_hooks.rotationEnded)
        rotation.emplace(m_hooks.rotationEnded());
    // Everything the background needs is handed over by value, so it does not depend on what the
    // session lets go of below.
    auto background =
        closeInBackground(m_engine, flush, closeEngine, std::move(rotation), m_schedulers, m_keyring, m_shared, work);

    // The caller waits for the background at most 3 s; it goes on to its end regardless.
    auto waiting = bounded(std::move(background), closeWaitLimit);
    co_await waiting;
    m_identity.reset();
    work->stepsDone.reach();
}

// Begins the close without waiting for it, then lets go of the logs and the analytics.
void NativeSharedSession::leaveApplication()
{
    if (!m_closeWork || !m_closeWork->started)
        close();
    // The invites not recorded yet stay with the session, which holds their list.
    m_supportLog.reset();
    m_analytics.reset();
    m_holdLog.reset();
    m_shared->setSupportLog({});
}

// Whether `task` ended within `limit` seconds. With a limit of 3, a task that takes 1 s answers
// true after 1 s, and one that takes 5 s answers false after 3 s.
QCoro::Task<bool> NativeSharedSession::bounded(QCoro::Task<void> task, double limit)
{
    if (!(limit > 0))
        co_return false;
    auto once = std::make_shared<SessionOnce>();
    auto finished = std::make_shared<SessionFlag>();
    // Without a clock there is no timer, and the wait lasts until the task ends.
    const std::shared_ptr<NativeScheduled> timer =
        m_clock ? m_clock->after(limit, [once] { MainThread::post([once] { once->resume(); }); }) : nullptr;
    // The watcher owns the task through its parameter, so the task runs on after the time limit
    // has let the caller go.
    auto watch = [](QCoro::Task<void> task, std::shared_ptr<SessionOnce> once, std::shared_ptr<SessionFlag> finished,
                    std::shared_ptr<NativeScheduled> timer) -> QCoro::Task<void> {
        co_await task;
        finished->set();
        if (timer)
            timer->cancel();
        once->resume();
    };
    watch(std::move(task), once, finished, timer);
    co_await once->wait();
    // Both the timer and the watcher resume the wait; the flag tells which of them it was.
    co_return finished->value();
}

// The order matters: the flush and the rotation come before the engine closes, and the identity is
// let go only after the schedulers are idle.
QCoro::Task<void> NativeSharedSession::closeInBackground(std::shared_ptr<NativeSharedDocumentEngine> engine, bool flush,
                                                         bool closeEngine, std::optional<QCoro::Task<void>> rotation,
                                                         QList<std::shared_ptr<NativeWrapScheduler>> schedulers,
                                                         std::shared_ptr<NativeSharedKeyring> keyring,
                                                         std::shared_ptr<SessionShared> shared,
                                                         std::shared_ptr<Closing> work)
{
    if (flush) {
        auto flushing = engine->flush();
        co_await flushing;
    }
    if (rotation)
        co_await *rotation;
    if (closeEngine) {
        auto closing = engine->close();
        co_await closing;
    }
    for (const std::shared_ptr<NativeWrapScheduler>& scheduler : schedulers) {
        auto idling = scheduler->idle();
        co_await idling;
    }
    // Only a member keyring has an identity to let go of; with any other kind this step is
    // skipped.
    if (const auto members = std::dynamic_pointer_cast<NativeMemberKeyring>(keyring))
        members->letGoOfIdentity();
    shared->setHeldIdentity(false);
    work->backgroundDone.reach();
}

// Waits for the whole close, including the part that close() may leave behind at its limit. It
// does not begin a close: if none has started, it returns at once.
QCoro::Task<void> NativeSharedSession::finishedClosing()
{
    const std::shared_ptr<Closing> work = m_closeWork;
    if (!work || !work->started)
        co_return;
    co_await work->stepsDone.wait();
    co_await work->backgroundDone.wait();
}
