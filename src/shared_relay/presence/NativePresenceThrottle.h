#pragma once

#include "shared_relay/presence/NativePresence.h"

#include <QDateTime>

#include <functional>
#include <memory>
#include <optional>

class NativeScheduled;
class NativeSharedClock;

// Paces the writer's own presence: at once when nothing went out for `interval`, otherwise the newest
// value at the end of the interval (never those in between), and the newest again `heartbeat` after the
// last send while nothing changes. Main thread only; timers hold it weakly and hop to the main thread.
class NativePresenceThrottle : public std::enable_shared_from_this<NativePresenceThrottle> {
public:
    using Send = std::function<void(const NativePresence&)>;

    static std::shared_ptr<NativePresenceThrottle> make(std::shared_ptr<NativeSharedClock> clock, double interval,
                                                        double heartbeat, Send send);
    ~NativePresenceThrottle();

    NativePresenceThrottle(const NativePresenceThrottle&) = delete;
    NativePresenceThrottle& operator=(const NativePresenceThrottle&) = delete;

    // The newest presence to send; the channel writes it, then calls request().
    std::optional<NativePresence> last;

    // Sends `last` as soon as pacing allows.
    void request();
    // For good: no pending flush, heartbeat or request sends anything afterwards.
    void stop();
    bool isStopped() const { return m_stopped; }

private:
    NativePresenceThrottle(std::shared_ptr<NativeSharedClock> clock, double interval, double heartbeat, Send send);
    void sendNow();

    const std::shared_ptr<NativeSharedClock> m_clock;
    const double m_interval;
    const double m_heartbeat;
    const Send m_send;
    std::optional<QDateTime> m_lastSentAt;
    bool m_pending = false;
    bool m_stopped = false;
    std::shared_ptr<NativeScheduled> m_flushTimer;
    std::shared_ptr<NativeScheduled> m_heartbeatTimer;
};
