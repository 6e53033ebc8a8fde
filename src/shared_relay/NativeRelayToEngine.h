#pragma once

#include "shared_relay/NativeRelayFrame.h"
#include "shared_relay/NativeRelayState.h"

#include "service/NativeSharedChangesPage.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <functional>
#include <memory>
#include <variant>

class NativeRelayEngine;
class NativeSharedRelay;

// Turns what the relay hears into engine calls, one at a time and in order: a change with its payload is
// handed over, a bare announcement pulls unless the engine already has it, snapshots, rotations and every
// new live link pull (redundant pulls waiting at the end of the queue merge), and a refusal as not a member
// pulls and then asks the relay to try again if the writer still is one. Member changes and a revocation
// go to the session at once; a revocation only once.
//
// Main thread. Held through std::shared_ptr (make()); the drain holds the bridge and the engine, the relay
// is held weakly.
class NativeRelayToEngine final : public std::enable_shared_from_this<NativeRelayToEngine> {
public:
    static std::shared_ptr<NativeRelayToEngine> make(std::shared_ptr<NativeRelayEngine> engine,
                                                     std::weak_ptr<NativeSharedRelay> relay,
                                                     std::function<void()> onMembers, std::function<void()> onRevoked);

    void frame(const NativeRelayFrame& frame);
    void state(const NativeRelayState& state);
    // The link went quiet, or spoke again after a quiet stretch: a pull fetches what it may not have relayed.
    void catchUp() { enqueue(Pull{}); }

    // Whether a drain is running (for tests and for the session's shutdown).
    bool isDraining() const { return m_draining; }
    qsizetype waiting() const { return m_queue.size(); }

private:
    struct Receive {
        NativeSharedChangeRow row;
    };
    struct PullPast {
        qint64 seq = 0;
    };
    struct Pull {};
    struct PullThenCheckMembership {};
    using Call = std::variant<Receive, PullPast, Pull, PullThenCheckMembership>;

    NativeRelayToEngine(std::shared_ptr<NativeRelayEngine> engine, std::weak_ptr<NativeSharedRelay> relay,
                        std::function<void()> onMembers, std::function<void()> onRevoked);

    void enqueue(Call call);
    void revokedOnce();
    static QCoro::Task<> drain(std::shared_ptr<NativeRelayToEngine> self, std::shared_ptr<NativeRelayEngine> engine);

    const std::shared_ptr<NativeRelayEngine> m_engine;
    const std::weak_ptr<NativeSharedRelay> m_relay;
    const std::function<void()> m_onMembers;
    const std::function<void()> m_onRevoked;
    QList<Call> m_queue;
    bool m_draining = false;
    bool m_revokedHandled = false;
};
