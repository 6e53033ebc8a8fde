/*
 * Sorts relay frames and state changes into a queue of engine calls and runs them one after
 * another in a single coroutine. frame() and state() choose the call, enqueue() merges it with the
 * last waiting one and starts drain() if none is running. drain() awaits each engine call before
 * taking the next, so a later change cannot overtake an earlier one. Member and revocation
 * callbacks bypass that queue.
 */
#include "shared_relay/NativeRelayToEngine.h"

#include "shared_relay/NativeRelayEngine.h"
#include "shared_relay/NativeSharedRelay.h"

std::shared_ptr<NativeRelayToEngine> NativeRelayToEngine::make(std::shared_ptr<NativeRelayEngine> engine,
                                                               std::weak_ptr<NativeSharedRelay> relay,
                                                               std::function<void()> onMembers,
                                                               std::function<void()> onRevoked)
{
    return std::shared_ptr<NativeRelayToEngine>(
        new NativeRelayToEngine(std::move(engine), std::move(relay), std::move(onMembers), std::move(onRevoked)));
}

NativeRelayToEngine::NativeRelayToEngine(std::shared_ptr<NativeRelayEngine> engine,
                                         std::weak_ptr<NativeSharedRelay> relay, std::function<void()> onMembers,
                                         std::function<void()> onRevoked)
    : m_engine(std::move(engine))
    , m_relay(std::move(relay))
    , m_onMembers(std::move(onMembers))
    , m_onRevoked(std::move(onRevoked))
{}

void NativeRelayToEngine::frame(const NativeRelayFrame& frame)
{
    if (const auto* change = frame.as<NativeRelayFrame::Change>()) {
        if (change->ct)
            enqueue(Receive{NativeSharedChangeRow{change->seq, change->authorId, change->generation, *change->ct}});
        else
            enqueue(PullPast{change->seq});
    } else if (frame.is<NativeRelayFrame::Snapshot>() || frame.is<NativeRelayFrame::Rotated>()) {
        enqueue(Pull{});
    } else if (frame.is<NativeRelayFrame::Members>()) {
        if (m_onMembers)
            m_onMembers();
    } else if (frame.is<NativeRelayFrame::Revoked>()) {
        revokedOnce();
    }
}

void NativeRelayToEngine::state(const NativeRelayState& state)
{
    if (state == NativeRelayState::live())
        enqueue(Pull{});
    else if (state == NativeRelayState::stopped(NativeRelayStop::notAMember))
        enqueue(PullThenCheckMembership{});
    else if (state == NativeRelayState::revoked())
        revokedOnce();
}

// A revocation can be reported twice, as a frame and then as a state, while a close code yields
// the state alone. The flag is set before anything else runs, so a report arriving from inside the
// callback is ignored too.
void NativeRelayToEngine::revokedOnce()
{
    if (m_revokedHandled)
        return;
    m_revokedHandled = true;
    enqueue(Pull{});
    if (m_onRevoked)
        m_onRevoked();
}

void NativeRelayToEngine::enqueue(Call call)
{
    // Only the last waiting call is compared: a pull after a handed-over change must stay.
    const bool pull = std::holds_alternative<Pull>(call);
    const bool check = std::holds_alternative<PullThenCheckMembership>(call);
    // With [Receive, Pull] waiting, another Pull changes nothing, while a membership check
    // replaces the Pull, because the check pulls first itself.
    if (!m_queue.isEmpty() && std::holds_alternative<Pull>(m_queue.last())) {
        if (pull)
            return;
        if (check)
            m_queue.last() = call;
        else
            m_queue.append(std::move(call));
    } else if (!m_queue.isEmpty() && std::holds_alternative<PullThenCheckMembership>(m_queue.last())) {
        if (pull || check)
            return;
        m_queue.append(std::move(call));
    } else {
        m_queue.append(std::move(call));
    }
    if (!m_draining) {
        // Set before the call because drain() runs at once up to its first suspension; a call
        // enqueued meanwhile must join the queue, not start a second drain.
        m_draining = true;
        drain(shared_from_this(), m_engine);
    }
}

QCoro::Task<> NativeRelayToEngine::drain(std::shared_ptr<NativeRelayToEngine> self,
                                         std::shared_ptr<NativeRelayEngine> engine)
{
    while (!self->m_queue.isEmpty()) {
        // Taken off the queue before it runs, so a Pull arriving while another is in progress is
        // queued again and fetches what the running one may have missed.
        const Call call = self->m_queue.takeFirst();
        if (const auto* receive = std::get_if<Receive>(&call)) {
            auto receiving = engine->receive(receive->row);
            co_await receiving;
        } else if (const auto* past = std::get_if<PullPast>(&call)) {
            auto reading = engine->seq();
            const qint64 seq = co_await reading;
            // Asked only when its turn comes, after earlier changes were handed over: for an
            // announcement of 12, an engine at 11 pulls and one at 12 does not.
            if (seq < past->seq) {
                auto pulling = engine->pull();
                co_await pulling;
            }
        } else if (std::holds_alternative<Pull>(call)) {
            auto pulling = engine->pull();
            co_await pulling;
        } else {
            auto pulling = engine->pull();
            co_await pulling;
            auto asking = engine->isRemoved();
            const bool removed = co_await asking;
            // A removed writer is the engine's to handle.
            if (!removed) {
                if (const auto relay = self->m_relay.lock())
                    relay->stillAMember();
            }
        }
    }
    self->m_draining = false;
}
