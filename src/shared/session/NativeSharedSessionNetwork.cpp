/*
 * Runs the live side of a session and takes it down again. Relay frames and states pass to the
 * bridge and then to presence, unless m_closed or m_state.stopped is set. Answers that end the
 * session go through stop(), which records the reason and shuts the network down. close() starts
 * the flush and the engine's shutdown as a separate coroutine and waits for it for a limited time;
 * the two moments in Closing tell other callers when each half is done.
 */
#include "shared/session/NativeSharedSession.h"

#include "crypto/shared/keys/NativeMemberKeyring.h"
#include "crypto/shared/keys/NativeWrapScheduler.h"
#include "platform/MainThread.h"
#include "platform/NativeScheduled.h"
#include "platform/NativeSharedClock.h"
#include "service/NativeCollaborationAPI.h"
#include "shared/engine/NativeSharedDocumentEngine.h"
#include "shared/engine/NativeSharedKeyring.h"
#include "shared/relay/NativeRelayToEngine.h"
#include "shared/relay/presence/NativePresenceChannel.h"
#include "shared/session/SessionFlag.h"
#include "shared/session/SessionMemberList.h"
#include "shared/session/SessionOnce.h"
#include "shared/session/SessionShared.h"

#include <coroutine>
#include <vector>

// The session's network: the relay and presence while it runs, the stops the service calls for, and
// closing. Pulls on time, the membership probe, key-wrap runs and rotation come with the session's
// network work; until then these bodies do the least that keeps the session sound.

namespace {

// Coroutines waiting for one moment, resumed on the main thread.
struct Moment {
    // Goes from false to true once, so a wait begun after the moment does not suspend.
    bool reached = false;
    std::vector<std::coroutine_handle<>> waiting;

    struct Wait {
        Moment& moment;
        bool await_ready() const noexcept { return moment.reached; }
        // No lock guards the list: waiting and reaching must happen on the same thread. The Moment
        // must also outlive the wait, so waiters hold the shared Closing.
        void await_suspend(std::coroutine_handle<> handle) { moment.waiting.push_back(handle); }
        void await_resume() const noexcept {}
    };
    Wait wait() { return Wait{*this}; }

    void reach()
    {
        // Set before anyone is resumed, so a coroutine that waits again at once passes straight
        // through. The list is emptied first, so each handle is resumed once.
        reached = true;
        for (const std::coroutine_handle<> handle : std::exchange(waiting, {}))
            handle.resume();
    }
};

} // namespace

struct NativeSharedSession::Closing {
    // Set by the first close(); later calls only wait for stepsDone.
    bool started = false;
    Moment stepsDone;  // close() returns
    Moment backgroundDone; // finishedClosing() returns
};

void NativeSharedSession::startNetwork()
{
    if (m_closed || m_state.stopped)
        return;
    if (m_relay) {
        // Presence needs a keyring; without one the relay still starts. The channel is built
        // before the relay starts, so it is in place for the first frame or state.
        if (m_keyring) {
            // The session owns the channel, so a strong reference in its callback would keep both
            // alive.
            const std::weak_ptr<NativeSharedSession> weak = weak_from_this();
            if (m_presence)
                m_presence->stop();
            m_presence = NativePresenceChannel::make(
                NativePresenceChannel::Relay::of(m_relay), m_documentId, m_userId, m_keyring, m_clock,
                [weak](const QList<NativeRosterPeer>& peers) {
                    const auto session = weak.lock();
                    if (session && !session->m_closed)
                        session->setState([&](NativeSharedSessionState& state) { state.peers = peers; });
                });
            // A new channel knows nothing of earlier updates, so it gets the last one again.
            if (m_lastPresence)
                m_presence->update(*m_lastPresence);
        }
        m_relay->start();
    }
    m_scheduler = makeScheduler();
    // The list keeps the scheduler even after stopNetwork() has cleared m_scheduler.
    m_schedulers.append(m_scheduler);
    m_scheduler->start();
    showRelay();
}

// Can run twice, from stop() and later from close(): presence and scheduler are gone by then, but
// the relay is kept and is told to stop again.
void NativeSharedSession::stopNetwork()
{
    if (m_presence) {
        m_presence->stop();
        m_presence.reset();
    }
    if (m_relay)
        m_relay->stop();
    if (const std::shared_ptr<NativeWrapScheduler> scheduler = std::exchange(m_scheduler, nullptr))
        scheduler->stop();
    // With the channel gone nothing would replace its last roster, so the peers are emptied here.
    setState([](NativeSharedSessionState& state) { state.peers.clear(); });
}

// The session's own stop reason goes before whatever the relay reports. A relay stopped with
// notAMember shows as offline until stop(removed) has set the reason.
void NativeSharedSession::showRelay()
{
    NativeRelayState shown = NativeRelayState::offline();
    if (m_state.stopped) {
        switch (*m_state.stopped) {
        case NativeSharedStop::removed: shown = NativeRelayState::stopped(NativeRelayStop::notAMember); break;
        case NativeSharedStop::collaborationOff: shown = NativeRelayState::stopped(NativeRelayStop::collaborationOff); break;
        case NativeSharedStop::signedOut:
        case NativeSharedStop::sessionEnded: shown = NativeRelayState::stopped(NativeRelayStop::signedOut); break;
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
    if (m_closed || m_state.stopped) {
        // A late report from the relay reaches neither bridge nor presence, and once a stop is
        // recorded its reason stays on show.
        showRelay();
        return;
    }
    if (m_bridge)
        m_bridge->state(state);
    if (m_presence)
        m_presence->state(state);
    if (state.isLive()) {
        m_noAnswer = 0;
    } else if (state == NativeRelayState::stopped(NativeRelayStop::signedOut)) {
        // stop() shuts down the relay that is reporting. A notAMember stop is not handled here,
        // since afterRevoked() asks the engine first.
        stop(NativeSharedStop::sessionEnded);
    } else if (state == NativeRelayState::stopped(NativeRelayStop::collaborationOff)) {
        stop(NativeSharedStop::collaborationOff);
    }
    showRelay();
}

void NativeSharedSession::relayDropped(std::optional<int> status)
{
    // Only drops without a status count, and a live state resets the count: a drop with status 503
    // between two without leaves it at 2.
    if (m_closed || m_state.stopped || status)
        return;
    ++m_noAnswer;
}

void NativeSharedSession::heardFromServer(const NativeSharedSyncError& error)
{
    if (m_closed || m_state.stopped)
        return;
    if (error.kind() == NativeSharedSyncError::Kind::collaborationOff)
        stop(NativeSharedStop::collaborationOff);
    else if (error.kind() == NativeSharedSyncError::Kind::signedOut)
        stop(NativeSharedStop::sessionEnded);
}

void NativeSharedSession::stop(NativeSharedStop reason)
{
    if (m_closed || m_state.stopped)
        return;
    // The first reason stays, as later calls return above. It is recorded before the network
    // stops, so states the relay reports while stopping take the early return in relayState().
    setState([&](NativeSharedSessionState& state) { state.stopped = reason; });
    stopNetwork();
    showRelay();
}

void NativeSharedSession::membersChanged()
{
    if (m_closed || m_state.stopped)
        return;
    // The lambda captures nothing because its closure is gone before the coroutine ends;
    // parameters are copied into the coroutine's frame and survive the wait.
    auto refresh = [](std::weak_ptr<NativeSharedSession> weak, std::shared_ptr<SessionMemberList> list) -> QCoro::Task<void> {
        auto refreshing = list->refresh();
        const auto members = co_await refreshing;
        // Locked only after the wait, so a slow refresh does not keep the session alive.
        const auto session = weak.lock();
        if (!members || !session || session->m_closed)
            co_return;
        session->setState([&](NativeSharedSessionState& state) { state.members = *members; });
    };
    refresh(weak_from_this(), m_members);
}

QCoro::Task<void> NativeSharedSession::afterRevoked()
{
    // The bridge pulls first; the engine tells whether the writer was removed.
    if (m_closed || m_state.stopped)
        co_return;
    const std::shared_ptr<NativeSharedDocumentEngine> engine = m_engine;
    if (engine->removed())
        stop(NativeSharedStop::removed);
}

void NativeSharedSession::cameBack(bool reconnect)
{
    if (m_closed || m_state.stopped)
        return;
    if (reconnect && m_relay)
        m_relay->retrySoon();
}

QCoro::Task<NativeSharedSession::Result<void>> NativeSharedSession::fetchRow()
{
    // Keeps the session alive across the waits below.
    const std::shared_ptr<NativeSharedSession> self = shared_from_this();
    // Numbers the fetches so that only the newest may change the state: if fetch 1 answers after
    // fetch 2 has begun, its ticket no longer matches and its row is dropped.
    const qint64 ticket = ++m_rowFetches;
    auto asking = m_token();
    const auto token = co_await asking;
    if (!token)
        co_return std::unexpected(token.error());
    auto fetching = m_api->sharedRow(m_documentId, *token);
    const auto row = co_await fetching;
    if (!row)
        co_return std::unexpected(row.error());
    // A dropped row still counts as success, so success does not mean that the state is fresh.
    // Failures return earlier, even from an outdated fetch.
    if (ticket != m_rowFetches || m_closed || row->id != m_documentId)
        co_return {};
    const NativeSharedAccess before = m_state.access;
    m_shared->setCurrentAccess(row->access);
    setState([&](NativeSharedSessionState& state) {
        state.access = row->access;
        state.role = row->role;
        state.listenAndAnalysisAllowed = row->listenAndAnalysisAllowed;
    });
    m_rowAsksRotation = row->rotationRequired;
    m_rowSignature = rotationRowSignature(*row);
    // Flushes only on the step from Read to Edit, which is why the old access was read before
    // setState() replaced it.
    if (before == NativeSharedAccess::Read && row->access == NativeSharedAccess::Edit) {
        auto flushing = m_engine->flush();
        co_await flushing;
    }
    co_return {};
}

QCoro::Task<void> NativeSharedSession::close()
{
    const std::shared_ptr<NativeSharedSession> self = shared_from_this();
    if (!m_closeWork)
        m_closeWork = std::make_shared<Closing>();
    const std::shared_ptr<Closing> work = m_closeWork;
    // A second caller returns when the first is through, without repeating any step.
    if (work->started) {
        co_await work->stepsDone.wait();
        co_return;
    }
    work->started = true;

    // Only a session that may still write flushes; one that has been stopped or can only read
    // skips it.
    const bool flush = m_state.access == NativeSharedAccess::Edit && !m_state.stopped;
    const bool closeEngine = !m_signedOutForGood;
    // Set before anything is shut down, so callbacks that arrive meanwhile find the session
    // closed.
    m_closed = true;
    if (auto stopListening = std::exchange(m_stopListening, {}))
        stopListening();
    stopNetwork();
    m_listeners.clear();
    stopReadingEvents();

    // Gets all it works on as arguments and reads no session member, so it can outlast this call.
    // QCoro tasks start at once, so it may be done already when the check below runs.
    closeInBackground(m_engine, flush, closeEngine, m_keyring, m_shared, work);

    // The caller waits for the background at most 3 s; it goes on to its end regardless.
    if (!work->backgroundDone.reached) {
        // The timer and the watcher both resume this object and the first one ends the wait, so a
        // later call must do nothing.
        auto once = std::make_shared<SessionOnce>();
        auto finished = std::make_shared<SessionFlag>();
        // Without a clock there is no timer, and the wait lasts until the background is done.
        const std::shared_ptr<NativeScheduled> timer =
            m_clock ? m_clock->after(3, [once] { MainThread::post([once] { once->resume(); }); }) : nullptr;
        auto watch = [](std::shared_ptr<Closing> work, std::shared_ptr<SessionOnce> once, std::shared_ptr<SessionFlag> finished,
                        std::shared_ptr<NativeScheduled> timer) -> QCoro::Task<void> {
            co_await work->backgroundDone.wait();
            finished->set();
            if (timer)
                timer->cancel();
            once->resume();
        };
        // The returned task is dropped; QCoro lets the coroutine run on to its end.
        watch(work, once, finished, timer);
        co_await once->wait();
    }
    m_identity.reset();
    // Comes last, so callers waiting on it find the identity already released.
    work->stepsDone.reach();
}

QCoro::Task<void> NativeSharedSession::closeInBackground(std::shared_ptr<NativeSharedDocumentEngine> engine, bool flush,
                                                         bool closeEngine, std::shared_ptr<NativeSharedKeyring> keyring,
                                                         std::shared_ptr<SessionShared> shared, std::shared_ptr<Closing> work)
{
    // Order matters: the flush needs an engine that is still open, and the identity is let go only
    // after both steps have finished.
    if (flush) {
        auto flushing = engine->flush();
        co_await flushing;
    }
    if (closeEngine) {
        auto closing = engine->close();
        co_await closing;
    }
    // A missing keyring or one of another type gives null here and is passed over.
    if (const auto members = std::dynamic_pointer_cast<NativeMemberKeyring>(keyring))
        members->letGoOfIdentity();
    shared->setHeldIdentity(false);
    work->backgroundDone.reach();
}

QCoro::Task<void> NativeSharedSession::finishedClosing()
{
    // Returns at once when close() has not begun, and does not begin it. Otherwise it waits for
    // both ends, whichever comes first: with a background of 5 s, close() returns after 3 s and
    // this after 5 s.
    const std::shared_ptr<Closing> work = m_closeWork;
    if (!work || !work->started)
        co_return;
    co_await work->stepsDone.wait();
    co_await work->backgroundDone.wait();
}
