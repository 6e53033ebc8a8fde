/*
 * Runs a loop of passes: a pass asks for a token and opens a stream, or waits when there is no
 * token, and a stream that ends leads through a timed wait to the next pass. Starting, stopping
 * and retrying early raise `m_generation`. Stream events and timers carry the number they were
 * started with and do nothing once it is outdated.
 */
#include "cloud/service/NativeCloudLiveUpdates.h"

#include "platform/MainThread.h"
#include "platform/NativeScheduled.h"
#include "platform/NativeSharedClock.h"

#include <algorithm>

NativeCloudLiveUpdates::NativeCloudLiveUpdates(NativeLiveSignalSource& source, NativeSharedClock& clock,
                                               std::function<std::optional<QString>()> token,
                                               std::function<void()> onConnected,
                                               std::function<void(const NativeRevisionSignal&)> onSignal,
                                               std::function<void()> onLibrary, QObject* parent)
    : QObject(parent)
    , m_source(source)
    , m_clock(clock)
    , m_token(std::move(token))
    , m_onConnected(std::move(onConnected))
    , m_onSignal(std::move(onSignal))
    , m_onLibrary(std::move(onLibrary))
{}

NativeCloudLiveUpdates::~NativeCloudLiveUpdates()
{
    ++m_generation;
    if (m_wait)
        m_wait->cancel();
    letGo();
}

void NativeCloudLiveUpdates::start()
{
    if (!m_loop)
        startLoop();
}

void NativeCloudLiveUpdates::stop()
{
    if (!m_loop)
        return;
    ++m_generation;
    if (m_wait)
        m_wait->cancel();
    letGo();
    m_loop = false;
    setState(State::polling);
}

void NativeCloudLiveUpdates::retrySoon()
{
    if (!m_loop || m_state == State::live)
        return;
    // The back-off starts over but `m_failures` is kept, so with no connection ever live, a third
    // failure in a row still brings the 300 s wait.
    m_retryDelay = 1;
    if (m_wait)
        m_wait->cancel();
    letGo();
    startLoop();
}

void NativeCloudLiveUpdates::startLoop()
{
    ++m_generation;
    m_loop = true;
    pass(m_generation);
}

void NativeCloudLiveUpdates::pass(quint64 generation)
{
    if (generation != m_generation)
        return;
    const std::optional<QString> token = m_token();
    // The token callback is outside code and may have stopped or restarted the loop. Going on with
    // an old number would open a second stream beside the new loop's.
    if (generation != m_generation)
        return;
    if (!token) {
        setState(State::polling);
        wait(signedOutWait, generation);
        return;
    }
    // `connecting` is shown just until the first live connection of this object; later reconnects
    // stay at `polling`.
    setState(m_everConnected ? State::polling : State::connecting);
    m_thisLive = false;
    m_stream = m_source.connect(*token);
    connect(m_stream.get(), &NativeLiveStream::received, this,
            [this, generation](const NativeLiveEvent& event) { onEvent(generation, event); });
    connect(m_stream.get(), &NativeLiveStream::ended, this, [this, generation] { onEnded(generation); });
}

void NativeCloudLiveUpdates::onEvent(quint64 generation, const NativeLiveEvent& event)
{
    if (generation != m_generation)
        return;
    switch (event.kind) {
    case NativeLiveEvent::Kind::connected:
        // Going live clears the back-off and the failure count, so when this connection ends the
        // next attempt comes after 1 s.
        m_thisLive = true;
        m_everConnected = true;
        m_failures = 0;
        m_retryDelay = 1;
        setState(State::live);
        m_onConnected();
        break;
    case NativeLiveEvent::Kind::signal:
        m_onSignal(event.signal);
        break;
    case NativeLiveEvent::Kind::library:
        m_onLibrary();
        break;
    }
}

void NativeCloudLiveUpdates::onEnded(quint64 generation)
{
    if (generation != m_generation)
        return;
    letGo();
    setState(State::polling);
    // A stream that was live before it ended is no failed attempt.
    if (!m_thisLive)
        ++m_failures;
    // If no connection was ever live, the waits are 1, 2 and then 300 s. After a first live one
    // they run 1, 2, 4, 8, 16, 32 and then stay at 60, since 64 is capped.
    const double delay = !m_everConnected && m_failures >= 3 ? failingWait : m_retryDelay;
    m_retryDelay = std::min(m_retryDelay * 2, maxRetryDelay);
    wait(delay, generation);
}

void NativeCloudLiveUpdates::wait(double seconds, quint64 generation)
{
    // The object may be deleted before the timer fires or before the main thread gets to `next`,
    // so the pointer is checked inside `next`, right before use.
    QPointer<NativeCloudLiveUpdates> self(this);
    m_wait = m_clock.after(seconds, [self, generation] {
        auto next = [self, generation] {
            if (self && self->m_loop)
                self->pass(generation);
        };
        MainThread::run(next);
    });
}

void NativeCloudLiveUpdates::letGo()
{
    if (!m_stream)
        return;
    // The stream may be the one emitting right now: it goes at the next turn of the loop, silenced.
    m_stream->disconnect(this);
    // release() empties `m_stream` at once, so a new stream can take its place while the old one
    // still awaits deletion.
    m_stream.release()->deleteLater();
}

void NativeCloudLiveUpdates::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged(state);
}
