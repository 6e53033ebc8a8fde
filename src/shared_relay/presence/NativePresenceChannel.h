#pragma once

#include "shared_relay/NativeRelayFrame.h"
#include "shared_relay/NativeRelayState.h"
#include "shared_relay/presence/NativePresence.h"
#include "shared_relay/presence/NativePresenceRoster.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class NativePresenceThrottle;
class NativeScheduled;
class NativeSharedClock;
class NativeSharedKeyring;
class NativeSharedRelay;

// Carries presence for one open shared script over its relay. Outward: the writer's newest presence,
// paced by the throttle, sealed as a "presence" envelope under the current document key (bound to this
// writer, the script and the key's generation) and queued on the live link. Inward: the roster from the
// greeting, join and leave frames, every other member's presence opened under the key of the generation
// it names and bound to the user id the relay names, and at most one roster report per 0.1 s.
//
// Best effort: whatever cannot be sealed, sent, opened or read is dropped without a word and comes again
// with the next send. Main thread only; held through std::shared_ptr, its timers and throttle hold it
// weakly; the owner calls stop() before dropping it.
class NativePresenceChannel : public std::enable_shared_from_this<NativePresenceChannel> {
public:
    // What the channel uses of the relay: its state, and the queueing of a client presence frame.
    struct Relay {
        std::function<NativeRelayState()> state;
        std::function<void(const NativeRelayFrame&)> sendPresence;

        // Holds the relay strongly.
        static Relay of(std::shared_ptr<NativeSharedRelay> relay);
    };
    using RosterReport = std::function<void(const QList<NativeRosterPeer>&)>;

    static constexpr double SendInterval = 0.1;
    static constexpr double Heartbeat = 15;
    static constexpr qint64 ReportMilliseconds = 100;

    static std::shared_ptr<NativePresenceChannel> make(Relay relay, QString documentId, QString userId,
                                                       std::shared_ptr<NativeSharedKeyring> keyring,
                                                       std::shared_ptr<NativeSharedClock> clock, RosterReport onRoster);
    ~NativePresenceChannel();

    NativePresenceChannel(const NativePresenceChannel&) = delete;
    NativePresenceChannel& operator=(const NativePresenceChannel&) = delete;

    void update(const NativePresence& presence);
    void frame(const NativeRelayFrame& frame);
    void state(const NativeRelayState& state);
    void stop();

    const NativePresenceRoster& roster() const { return m_roster; }
    // The presence sealed as (generation, base64url envelope) under the current key; without the dragged
    // card when it cannot go with it; none when no key is open or it cannot be sealed.
    std::optional<std::pair<qint64, QString>> sealed(const NativePresence& presence) const;

private:
    NativePresenceChannel(Relay relay, QString documentId, QString userId, std::shared_ptr<NativeSharedKeyring> keyring,
                          std::shared_ptr<NativeSharedClock> clock, RosterReport onRoster);

    void sendStep(const NativePresence& presence);
    void receive(const QString& conn, const QString& userId, qint64 generation, const QString& ct);
    void report();
    void empty();

    const Relay m_relay;
    const QString m_documentId;
    const QString m_userId;
    const std::shared_ptr<NativeSharedKeyring> m_keyring;
    const std::shared_ptr<NativeSharedClock> m_clock;
    NativePresenceRoster m_roster;
    const RosterReport m_onRoster;
    std::shared_ptr<NativePresenceThrottle> m_throttle;
    bool m_stopped = false;
    std::optional<QDateTime> m_lastReportAt;
    std::shared_ptr<NativeScheduled> m_reportTimer;
    bool m_reportDirty = false;
};
