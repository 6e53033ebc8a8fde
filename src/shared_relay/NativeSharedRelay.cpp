/*
 * Keeps one websocket link alive through numbered connection attempts. connect() starts attempt(),
 * which gets a socket and greets on it; the result goes to opened(), refused() or
 * connectorFailed(). A live link has a receive loop, a repeating keep-alive timer and a Link that
 * queues its writes. Failures pass through detach(), which clears the current attempt number so
 * that older continuations give up, and then lead to a delayed reconnect or a lasting stop.
 * Callbacks may call back into the relay, so code that goes on after one checks its state again.
 */
#include "shared_relay/NativeSharedRelay.h"

#include "platform/MainThread.h"
#include "platform/NativeScheduled.h"
#include "platform/NativeSharedClock.h"
#include "service/NativeSharedSyncError.h"

#include <QList>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr int closeNormal = 1000;
constexpr int closeDropped = 4000;
// Only compared with a code received from the other side; the relay's own closes use the two codes
// above.
constexpr int closeRevoked = 4403;

void cancel(std::shared_ptr<NativeScheduled>& timer)
{
    if (timer)
        timer->cancel();
    timer.reset();
}

} // namespace

// The writer of one live socket: writes go out one at a time, only the newest presence waits, and a
// goodbye goes out before the close.
class NativeSharedRelay::Link final : public std::enable_shared_from_this<Link> {
public:
    explicit Link(std::shared_ptr<NativeRelaySocket> socket)
        : m_socket(std::move(socket))
    {}

    // A newer presence takes over the text of the waiting one and keeps its place: [ping, A]
    // becomes [ping, B]. A presence already being sent has left the queue and is not affected.
    // Once a goodbye is queued, nothing more is accepted.
    void send(const QString& text, bool presence)
    {
        if (m_closed || m_closeAfter)
            return;
        const auto waiting = std::ranges::find_if(m_queue, [](const Write& write) { return write.presence; });
        if (presence && waiting != m_queue.end())
            waiting->text = text;
        else
            m_queue.append({text, presence});
        startDrain();
    }

    void goodbye()
    {
        if (m_closed)
            return;
        // Replaces whatever was waiting, so at most the write already in progress goes out ahead
        // of the goodbye.
        m_queue = {{u"{\"t\":\"bye\"}"_s, false}};
        m_closeAfter = closeNormal;
        startDrain();
    }

    void close(int code)
    {
        if (m_closed)
            return;
        // Set before the socket is closed, so a drain resumed by the close finds the link closed
        // and ends without closing it again.
        m_closed = true;
        m_queue.clear();
        m_socket->close(code);
    }

private:
    struct Write {
        QString text;
        bool presence = false;
    };

    void startDrain()
    {
        if (m_draining)
            return;
        m_draining = true;
        drain(shared_from_this());
    }

    // Holds the link by a strong pointer, so a goodbye can still finish after the relay has let go
    // of the link.
    static QCoro::Task<> drain(std::shared_ptr<Link> self)
    {
        while (!self->m_queue.isEmpty() && !self->m_closed) {
            const Write write = self->m_queue.takeFirst();
            self->m_writing = true;
            // A failed send is left to the receive loop and the silence test.
            auto sending = self->m_socket->send(write.text);
            co_await sending;
            self->m_writing = false;
        }
        self->m_draining = false;
        // Reached once the queue is empty, which is what places the close after the goodbye has
        // been sent.
        if (self->m_closeAfter && !self->m_closed)
            self->close(*self->m_closeAfter);
    }

    std::shared_ptr<NativeRelaySocket> m_socket;
    QList<Write> m_queue;
    bool m_draining = false;
    bool m_writing = false;
    std::optional<int> m_closeAfter;
    bool m_closed = false;
};

std::shared_ptr<NativeSharedRelay> NativeSharedRelay::make(QString documentId, Connector connector,
                                                           NativeSharedClock& clock, FrameHandler onFrame,
                                                           StateHandler onState, DropHandler onDropped)
{
    return std::shared_ptr<NativeSharedRelay>(new NativeSharedRelay(std::move(documentId), std::move(connector), clock,
                                                                    std::move(onFrame), std::move(onState),
                                                                    std::move(onDropped)));
}

NativeSharedRelay::NativeSharedRelay(QString documentId, Connector connector, NativeSharedClock& clock,
                                     FrameHandler onFrame, StateHandler onState, DropHandler onDropped)
    : m_documentId(std::move(documentId))
    , m_connector(std::move(connector))
    , m_clock(clock)
    , m_onFrame(std::move(onFrame))
    , m_onState(std::move(onState))
    , m_onDropped(std::move(onDropped))
    , m_lastHeard(QDateTime::fromMSecsSinceEpoch(0, Qt::UTC))
{}

// No goodbye is sent here; the link is closed directly. Tasks and timers hold the relay weakly, so
// they can no longer reach it at this point.
NativeSharedRelay::~NativeSharedRelay()
{
    cancelTimers();
    if (m_link)
        m_link->close(closeNormal);
    if (m_pendingSocket)
        m_pendingSocket->close(closeNormal);
}

// ---- starting and stopping ----------------------------------------------------------------------------

void NativeSharedRelay::start()
{
    if (m_running || m_revoked)
        return;
    m_awaitingMembership = false;
    // The back-off is reset only after a stop with a reason. After a plain stop() it carries on:
    // if the next delay was 8 s, the first failure after start() still waits 8 s.
    if (m_stoppedFor) {
        m_stoppedFor.reset();
        m_retryDelay = 1;
        m_memberRetryDelay = 0;
    }
    m_running = true;
    connect();
}

void NativeSharedRelay::stop()
{
    m_awaitingMembership = false;
    m_running = false;
    m_liveSince.reset();
    cancelTimers();
    const Detached detached = detach();
    if (detached.link) {
        // Reads the state from before the stop, so this choice has to come before the setState()
        // calls below.
        if (m_state.isLive())
            detached.link->goodbye();
        else
            detached.link->close(closeNormal);
    }
    if (detached.pendingSocket)
        detached.pendingSocket->close(closeNormal);
    if (m_revoked)
        setState(NativeRelayState::revoked());
    else if (m_stoppedFor)
        setState(NativeRelayState::stopped(*m_stoppedFor));
    else
        setState(NativeRelayState::offline());
}

void NativeSharedRelay::stillAMember()
{
    // Acts once per refusal: the flag is cleared below, so a second call, or one that arrives
    // after start() or stop(), does nothing.
    if (!m_awaitingMembership || m_stoppedFor != NativeRelayStop::notAMember || m_revoked)
        return;
    m_stoppedFor.reset();
    m_awaitingMembership = false;
    m_running = true;
    // A separate back-off from m_retryDelay. It grows across repeated refusals and returns to zero
    // when a link opens or start() clears a stop reason.
    m_memberRetryDelay =
        m_memberRetryDelay == 0 ? firstMemberRetryDelay : std::min(m_memberRetryDelay * 2, maxRetryDelay);
    setState(NativeRelayState::offline());
    cancel(m_retryTimer);
    m_retryTimer = later(m_memberRetryDelay, [](NativeSharedRelay& relay) {
        relay.m_retryTimer.reset();
        relay.connect();
    });
}

void NativeSharedRelay::retrySoon()
{
    // m_current is set both during an attempt and for the whole life of a link, so either one
    // makes this a no-op. A waiting retry timer does not; connect() cancels it.
    if (!m_running || m_revoked || m_stoppedFor || m_current)
        return;
    m_retryDelay = 1;
    connect();
}

void NativeSharedRelay::sendPresence(const NativeRelayFrame& frame)
{
    if (!m_state.isLive() || !m_link || !frame.is<NativeRelayFrame::ClientPresence>())
        return;
    const auto text = NativeRelayFrame::encodeClient(frame);
    if (text)
        m_link->send(*text, true);
}

// ---- connecting ---------------------------------------------------------------------------------------

bool NativeSharedRelay::mayConnect() const
{
    return m_running && !m_revoked && !m_stoppedFor;
}

void NativeSharedRelay::connect()
{
    if (!mayConnect())
        return;
    cancel(m_retryTimer);
    // "Connecting" is reported only until the first link has opened; later attempts stay offline
    // until they are live.
    setState(m_everConnected ? NativeRelayState::offline() : NativeRelayState::connecting());
    // The state callback may have stopped the relay.
    if (!mayConnect())
        return;
    // m_attempts only grows, so a number is not reused and a continuation of an earlier attempt
    // cannot mistake itself for the current one.
    m_current = ++m_attempts;
    attempt(weak_from_this(), m_connector, *m_current);
}

// Takes the connector by value, so the coroutine has its own copy even if the relay is destroyed
// while it waits. The strong pointer to the relay lives only between waits.
QCoro::Task<> NativeSharedRelay::attempt(std::weak_ptr<NativeSharedRelay> weak, Connector connector, int number)
{
    auto connecting = connector();
    auto made = co_await connecting;
    std::shared_ptr<NativeRelaySocket> socket;
    {
        const auto self = weak.lock();
        if (!made) {
            if (self)
                self->connectorFailed(number, made.error());
            co_return;
        }
        socket = made->socket;
        // The relay was stopped or moved on while the socket was being made. It never learned of
        // this socket, so the socket has to be closed here.
        if (!self || self->m_current != number || !self->m_running) {
            socket->close(closeNormal);
            co_return;
        }
        // Lets stop() and the other users of detach() close a socket whose upgrade is still in
        // progress.
        self->m_pendingSocket = socket;
    }
    // The greeting completes only once the upgrade has succeeded.
    auto greeting = socket->send(u"ping"_s);
    const auto greeted = co_await greeting;
    const auto self = weak.lock();
    if (!self) {
        socket->close(closeNormal);
        co_return;
    }
    // Nothing to close here: whoever ended the attempt through detach() took the pending socket
    // and closed it.
    if (self->m_current != number)
        co_return;
    if (greeted)
        self->opened(number, socket);
    else
        self->refused(number, socket);
}

// Sets up the link and its counters before reporting live, so the state callback can already send
// presence. m_retryDelay is left alone: a link that opens and soon drops must not restart the
// back-off.
void NativeSharedRelay::opened(int number, const std::shared_ptr<NativeRelaySocket>& socket)
{
    if (m_current != number || !m_running)
        return;
    m_pendingSocket.reset();
    m_link = std::make_shared<Link>(socket);
    m_everConnected = true;
    m_memberRetryDelay = 0;
    m_consecutiveFailures = 0;
    m_lastFailureStatus.reset();
    m_lastHeard = m_clock.now();
    m_liveSince = m_lastHeard;
    m_heardAtPing.reset();
    m_quiet = false;
    m_answersPings = false;
    setState(NativeRelayState::live());
    // The state callback may have stopped the relay; without this check a timer and a receive loop
    // would start for an ended link.
    if (m_current != number || !m_running)
        return;
    scheduleKeepAlive(number);
    receiveLoop(weak_from_this(), socket, number);
}

QCoro::Task<> NativeSharedRelay::receiveLoop(std::weak_ptr<NativeSharedRelay> weak,
                                             std::shared_ptr<NativeRelaySocket> socket, int number)
{
    for (;;) {
        auto receiving = socket->receive();
        const auto received = co_await receiving;
        // Locked anew for each message and released at the end of the pass, so waiting for the
        // next message does not keep the relay alive.
        const auto self = weak.lock();
        if (!self || self->m_current != number)
            co_return;
        if (!received) {
            const auto* closed = std::get_if<NativeRelayClosed>(&received.error());
            self->dropped(closed ? std::optional<int>(closed->code) : std::nullopt);
            co_return;
        }
        // Any message counts as a sign of life, including "pong" and text that does not decode to
        // a frame.
        ++self->m_messagesHeard;
        self->m_lastHeard = self->m_clock.now();
        if (*received == QLatin1String("pong"))
            self->m_answersPings = true;
        if (const auto frame = NativeRelayFrame::decodeServer(*received))
            self->handleFrame(*frame);
        // Heard again after a quiet stretch: what it did not relay meanwhile is fetched.
        if (self->m_quiet && self->m_current == number) {
            self->m_quiet = false;
            if (self->m_onQuiet)
                self->m_onQuiet();
        }
    }
}

// While the frame handler runs for a revocation, isRevoked() is already true but state() still
// gives the earlier state; the new one follows afterwards.
void NativeSharedRelay::handleFrame(const NativeRelayFrame& frame)
{
    const bool revoked = frame.is<NativeRelayFrame::Revoked>();
    // The link is closed before anyone hears of the revocation.
    if (revoked)
        revoke();
    if (m_onFrame)
        m_onFrame(frame);
    if (revoked)
        setState(NativeRelayState::revoked());
}

// ---- keep-alive ---------------------------------------------------------------------------------------

void NativeSharedRelay::scheduleKeepAlive(int number)
{
    cancel(m_pingTimer);
    m_pingTimer = later(pingInterval, [number](NativeSharedRelay& relay) { relay.keepAlive(number); });
}

void NativeSharedRelay::keepAlive(int number)
{
    if (m_current != number || !m_link)
        return;
    // Tested only when the ping timer fires. If nothing is heard after opening at 0 s, the ticks
    // at 30 and 60 s send pings and the one at 90 s drops the link.
    if (m_lastHeard.msecsTo(m_clock.now()) > qint64(silenceLimit * 1000)) {
        dropped(std::nullopt);
        return;
    }
    // Judges the previous ping before m_heardAtPing is overwritten. The quiet handler may end the
    // link, hence the second check below.
    checkAnswered(number);
    if (m_current != number || !m_link)
        return;
    m_link->send(u"ping"_s, false);
    // Any later message raises the count and so answers the ping: if it was 12 here and is still
    // 12 when checked, nothing has been heard.
    m_heardAtPing = m_messagesHeard;
    cancel(m_answerTimer);
    m_answerTimer = later(pingAnswerWait, [number](NativeSharedRelay& relay) { relay.checkAnswered(number); });
    scheduleKeepAlive(number);
}

void NativeSharedRelay::checkAnswered(int number)
{
    if (m_current != number || !m_link)
        return;
    // A link that answers its "ping"s and lets one go unanswered may be losing what it should relay, long
    // before it counts as dead. A service that never answers them says nothing by its silence.
    if (m_answersPings && m_heardAtPing && *m_heardAtPing == m_messagesHeard && !m_quiet) {
        m_quiet = true;
        if (m_onQuiet)
            m_onQuiet();
    }
}

// ---- failures -----------------------------------------------------------------------------------------

NativeSharedRelay::Detached NativeSharedRelay::detach()
{
    // Hands both sockets to the caller, who must close them. The attempt number is cleared first,
    // so a receive or greeting that the close wakes up finds itself outdated and does not report a
    // second failure.
    Detached detached{std::exchange(m_link, nullptr), std::exchange(m_pendingSocket, nullptr)};
    m_current.reset();
    m_heardAtPing.reset();
    m_quiet = false;
    m_answersPings = false;
    return detached;
}

// Ends the current link and plans a reconnect, unless the close code means revoked; that case is
// not counted as a failure and does not call the drop handler.
void NativeSharedRelay::dropped(std::optional<int> code)
{
    const Detached detached = detach();
    cancel(m_pingTimer);
    cancel(m_answerTimer);
    if (detached.link)
        detached.link->close(closeDropped);
    if (detached.pendingSocket)
        detached.pendingSocket->close(closeDropped);
    // If the next delay was 8 s, a link that lived 12 s brings it back to 1 s, while one that
    // lived 3 s leaves it at 8 s.
    if (m_liveSince && m_liveSince->msecsTo(m_clock.now()) >= qint64(longLivedLink * 1000))
        m_retryDelay = 1;
    m_liveSince.reset();
    if (code == closeRevoked) {
        m_running = false;
        m_revoked = true;
        cancel(m_retryTimer);
        setState(NativeRelayState::revoked());
        return;
    }
    setState(NativeRelayState::offline());
    noteFailure(std::nullopt);
    scheduleReconnect();
}

void NativeSharedRelay::refused(int number, const std::shared_ptr<NativeRelaySocket>& socket)
{
    if (m_current != number)
        return;
    const std::optional<int> status = socket->upgradeStatus();
    // The upgrade went through and the connection closed since.
    if (status == 101) {
        dropped(socket->closeCode());
        return;
    }
    const Detached detached = detach();
    if (detached.pendingSocket)
        detached.pendingSocket->close(closeDropped);
    noteFailure(status);
    if (status == 401) {
        stopFor(NativeRelayStop::signedOut);
    } else if (status == 403) {
        // Set before stopFor() reports the state, so that stillAMember() is accepted even when
        // called from within that callback.
        m_awaitingMembership = true;
        stopFor(NativeRelayStop::notAMember);
    } else if (status == 404) {
        stopFor(NativeRelayStop::collaborationOff);
    } else {
        setState(NativeRelayState::offline());
        scheduleReconnect();
    }
}

void NativeSharedRelay::connectorFailed(int number, const NativeAnyError& error)
{
    if (m_current != number)
        return;
    // No socket was handed over, so clearing the attempt number is enough and detach() is not
    // needed.
    m_current.reset();
    if (const auto* sync = error.as<NativeSharedSyncError>();
        sync && sync->kind() == NativeSharedSyncError::Kind::signedOut) {
        stopFor(NativeRelayStop::signedOut);
        return;
    }
    if (const auto* url = error.as<NativeURLError>(); url && url->code == QNetworkReply::ProtocolUnknownError) {
        stopFor(NativeRelayStop::noAddress);
        return;
    }
    setState(NativeRelayState::offline());
    noteFailure(std::nullopt);
    scheduleReconnect();
}

void NativeSharedRelay::noteFailure(std::optional<int> status)
{
    ++m_consecutiveFailures;
    m_lastFailureStatus = status;
    if (m_onDropped)
        m_onDropped(status);
}

void NativeSharedRelay::stopFor(NativeRelayStop reason)
{
    m_running = false;
    m_liveSince.reset();
    cancelTimers();
    // Stored before the state is reported: from here mayConnect() refuses until start() or
    // stillAMember() clears the reason.
    m_stoppedFor = reason;
    setState(NativeRelayState::stopped(reason));
}

void NativeSharedRelay::scheduleReconnect()
{
    // The state and drop callbacks run before this and may have stopped the relay.
    if (!mayConnect())
        return;
    // Uses the current delay, then doubles it for the next failure: 1, 2, 4, 8, 16, 32, then 60,
    // since 64 is capped.
    const double delay = m_retryDelay;
    m_retryDelay = std::min(m_retryDelay * 2, maxRetryDelay);
    cancel(m_retryTimer);
    m_retryTimer = later(delay, [](NativeSharedRelay& relay) {
        relay.m_retryTimer.reset();
        relay.connect();
    });
}

// Leaves the state unreported, because handleFrame() does that after passing on the frame.
// m_revoked is never cleared, so start() has no effect from then on.
void NativeSharedRelay::revoke()
{
    m_running = false;
    m_revoked = true;
    m_liveSince.reset();
    cancelTimers();
    const Detached detached = detach();
    if (detached.link)
        detached.link->close(closeNormal);
    if (detached.pendingSocket)
        detached.pendingSocket->close(closeNormal);
}

// ---- small helpers ------------------------------------------------------------------------------------

void NativeSharedRelay::cancelTimers()
{
    cancel(m_retryTimer);
    cancel(m_pingTimer);
    cancel(m_answerTimer);
}

void NativeSharedRelay::setState(const NativeRelayState& state)
{
    if (state == m_state)
        return;
    // Stored before the callback runs, so calls made from inside it see the new state.
    m_state = state;
    if (m_onState)
        m_onState(state);
}

std::shared_ptr<NativeScheduled> NativeSharedRelay::later(double seconds,
                                                          std::function<void(NativeSharedRelay&)> action)
{
    // A tick already on its way when its timer is cancelled or replaced does nothing.
    auto handle = std::make_shared<std::weak_ptr<NativeScheduled>>();
    // The callback needs its own timer, which exists only once after() returns, so it reads it
    // through the shared handle filled in below. The handle is weak, so the callback does not keep
    // its timer alive.
    auto scheduled =
        m_clock.after(seconds, MainThread::onMain([weak = weak_from_this(), handle, action = std::move(action)] {
                          const auto timer = handle->lock();
                          const auto self = weak.lock();
                          if (!timer || timer->isCancelled() || !self)
                              return;
                          action(*self);
                      }));
    *handle = scheduled;
    return scheduled;
}
