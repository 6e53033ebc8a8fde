#pragma once

#include "shared_relay/NativeRelayFrame.h"
#include "shared_relay/NativeRelaySocket.h"
#include "shared_relay/NativeRelayState.h"

#include "errors/NativeAnyError.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

class NativeScheduled;
class NativeSharedClock;

// A socket a connector made. Wrapped so that a task's result is not constructible from a null pointer,
// which would make QCoro's own handle comparisons ambiguous.
struct NativeRelaySocketHandle {
    std::shared_ptr<NativeRelaySocket> socket;
};

// The one websocket an open shared script keeps to the service's relay. It greets and keeps the link alive
// with "ping", hands every service frame to its owner, notices a dead link after 70 s of silence,
// reconnects with back-off (1, 2, 4 ... 60 s), and stops for good when the service says the writer is
// signed out (401), not a member (403, until stillAMember()) or that collaboration is off (404); a close
// with 4403 or a "revoked" frame ends it for good.
//
// Main thread only, no locks: each connection attempt carries its number, and every continuation gives
// up when the relay has moved on to another attempt. Held through std::shared_ptr (make()); its tasks
// and timers hold it weakly, and the owner calls stop() before dropping it.
class NativeSharedRelay final : public std::enable_shared_from_this<NativeSharedRelay> {
public:
    // Makes a socket whose handshake is under way. A NativeSharedSyncError signedOut stops the relay for
    // signedOut; a NativeURLError with QNetworkReply::ProtocolUnknownError (no usable address) stops it
    // for noAddress; any other failure is a passing one.
    using Connector = std::function<QCoro::Task<std::expected<NativeRelaySocketHandle, NativeAnyError>>()>;
    using FrameHandler = std::function<void(const NativeRelayFrame&)>;
    using StateHandler = std::function<void(const NativeRelayState&)>;
    // A refused greeting with its HTTP status (also when the refusal stops the relay); a connector
    // failure or a lost link that leads to a reconnect, without one.
    using DropHandler = std::function<void(std::optional<int> status)>;
    // A keep-alive went unanswered on a live link that has answered one before ("pong"), and again the
    // first time that link is heard from after such a stretch: what the service relayed meanwhile may be
    // lost, so the owner catches up without waiting for the link to be dropped as dead. A link that never
    // answered a "ping" is never taken for quiet: nothing waits for a reply there.
    using QuietHandler = std::function<void()>;

    static constexpr double pingInterval = 30;
    // A link that answers its "ping"s does so at once; one left unanswered this long there means the link
    // has gone quiet.
    static constexpr double pingAnswerWait = 5;
    static constexpr double silenceLimit = 70;
    static constexpr double longLivedLink = 10; // a link that lived this long resets the back-off
    static constexpr double maxRetryDelay = 60;
    static constexpr double firstMemberRetryDelay = 5;

    static std::shared_ptr<NativeSharedRelay> make(QString documentId, Connector connector, NativeSharedClock& clock,
                                                   FrameHandler onFrame, StateHandler onState, DropHandler onDropped);
    ~NativeSharedRelay();

    NativeSharedRelay(const NativeSharedRelay&) = delete;
    NativeSharedRelay& operator=(const NativeSharedRelay&) = delete;

    // Begins connecting; nothing when already running or revoked. Clears a stop reason (and resets the
    // back-off) when there is one.
    void start();
    // Ends the connection politely ("bye" then 1000 on a live link) and stops; safe in any state.
    void stop();
    // After a 403 refusal: the writer is still a member after all; try again after 5, 10, 20 ... 60 s.
    void stillAMember();
    // The network or the application came back: connect now with the back-off reset, when running and
    // nothing is in flight.
    void retrySoon();
    // Writes the writer's own sealed presence (a ClientPresence frame) on the live link, replacing one still
    // waiting; dropped silently when not live or when the frame cannot be written.
    void sendPresence(const NativeRelayFrame& frame);
    void setQuietHandler(QuietHandler onQuiet) { m_onQuiet = std::move(onQuiet); }

    const QString& documentId() const { return m_documentId; }
    NativeRelayState state() const { return m_state; }
    int attempts() const { return m_attempts; }
    qint64 messagesHeard() const { return m_messagesHeard; }
    int consecutiveFailures() const { return m_consecutiveFailures; }
    std::optional<int> lastFailureStatus() const { return m_lastFailureStatus; }
    bool isRevoked() const { return m_revoked; }
    // The live link left a "ping" unanswered and has not been heard from since.
    bool isQuiet() const { return m_quiet; }
    // The live link has answered a "ping" ("pong") at least once.
    bool answersPings() const { return m_answersPings; }

private:
    class Link;

    NativeSharedRelay(QString documentId, Connector connector, NativeSharedClock& clock, FrameHandler onFrame,
                      StateHandler onState, DropHandler onDropped);

    bool mayConnect() const;
    void connect();
    // The connect task and the receive loop hold the relay weakly and re-check the attempt after each wait.
    static QCoro::Task<> attempt(std::weak_ptr<NativeSharedRelay> weak, Connector connector, int number);
    static QCoro::Task<> receiveLoop(std::weak_ptr<NativeSharedRelay> weak, std::shared_ptr<NativeRelaySocket> socket,
                                     int number);
    void opened(int number, const std::shared_ptr<NativeRelaySocket>& socket);
    void scheduleKeepAlive(int number);
    void keepAlive(int number);
    void checkAnswered(int number);
    struct Detached {
        std::shared_ptr<Link> link;
        std::shared_ptr<NativeRelaySocket> pendingSocket;
    };
    Detached detach();
    void dropped(std::optional<int> code);
    void refused(int number, const std::shared_ptr<NativeRelaySocket>& socket);
    void connectorFailed(int number, const NativeAnyError& error);
    // One more failure in a row, with the refused upgrade's status if there was one.
    void noteFailure(std::optional<int> status);
    void stopFor(NativeRelayStop reason);
    void scheduleReconnect();
    void revoke();
    void handleFrame(const NativeRelayFrame& frame);
    void cancelTimers();
    void setState(const NativeRelayState& state);
    std::shared_ptr<NativeScheduled> later(double seconds, std::function<void(NativeSharedRelay&)> action);

    const QString m_documentId;
    const Connector m_connector;
    NativeSharedClock& m_clock;
    const FrameHandler m_onFrame;
    const StateHandler m_onState;
    const DropHandler m_onDropped;
    QuietHandler m_onQuiet;

    NativeRelayState m_state = NativeRelayState::offline();
    int m_attempts = 0;
    qint64 m_messagesHeard = 0;
    int m_consecutiveFailures = 0;
    std::optional<int> m_lastFailureStatus;
    bool m_running = false;
    bool m_revoked = false;
    std::optional<NativeRelayStop> m_stoppedFor;
    bool m_awaitingMembership = false;
    double m_memberRetryDelay = 0;
    std::optional<int> m_current;
    std::shared_ptr<Link> m_link;
    std::shared_ptr<NativeRelaySocket> m_pendingSocket;
    std::shared_ptr<NativeScheduled> m_retryTimer;
    std::shared_ptr<NativeScheduled> m_pingTimer;
    std::shared_ptr<NativeScheduled> m_answerTimer; // looks for the answer to the latest "ping"
    double m_retryDelay = 1;
    bool m_everConnected = false;
    QDateTime m_lastHeard;
    std::optional<QDateTime> m_liveSince;
    std::optional<qint64> m_heardAtPing; // messagesHeard when the live link's last "ping" was queued
    bool m_quiet = false;                // that link left a "ping" unanswered and has not been heard since
    bool m_answersPings = false;         // that link has answered a "ping" at least once
};
