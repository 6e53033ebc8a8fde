#pragma once

#include "cloud/service/NativeLiveSignalSource.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class NativeScheduled;
class NativeSharedClock;

// Keeps one live-update connection going for the signed-in account, on the main thread: asks for the
// token, connects through the source, hands each event to its callbacks and waits between attempts on the
// injected clock. Signed out, it looks for a token every 60 s. After a failed or ended connection it waits
// `retryDelay` (1 s doubling to 60 s), but 300 s while three or more attempts in a row failed and no
// connection was ever live. Each loop has a generation number; a superseded loop and its stream are let
// go, so no callback runs for them.
class NativeCloudLiveUpdates final : public QObject {
    Q_OBJECT
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
public:
    enum class State {
        polling,
        connecting,
        live
    };
    Q_ENUM(State)

    static constexpr double signedOutWait = 60;
    static constexpr double maxRetryDelay = 60;
    static constexpr double failingWait = 300;

    NativeCloudLiveUpdates(NativeLiveSignalSource& source, NativeSharedClock& clock,
                           std::function<std::optional<QString>()> token, std::function<void()> onConnected,
                           std::function<void(const NativeRevisionSignal&)> onSignal, std::function<void()> onLibrary,
                           QObject* parent = nullptr);
    ~NativeCloudLiveUpdates() override;

    State state() const { return m_state; }

    // Starts the loop unless one is running.
    void start();
    // Stops the loop and shows `polling`.
    void stop();
    // Reconnects at once when a loop runs and the state is not `live`.
    void retrySoon();
    // Whether a loop runs.
    bool isRunning() const { return m_loop; }

    // For tests: the current back-off and the failed attempts in a row.
    double retryDelay() const { return m_retryDelay; }
    int failures() const { return m_failures; }

Q_SIGNALS:
    void stateChanged(NativeCloudLiveUpdates::State state);

private:
    void startLoop();
    void pass(quint64 generation);
    void onEvent(quint64 generation, const NativeLiveEvent& event);
    void onEnded(quint64 generation);
    void wait(double seconds, quint64 generation);
    void letGo();
    void setState(State state);

    NativeLiveSignalSource& m_source;
    NativeSharedClock& m_clock;
    std::function<std::optional<QString>()> m_token;
    std::function<void()> m_onConnected;
    std::function<void(const NativeRevisionSignal&)> m_onSignal;
    std::function<void()> m_onLibrary;

    State m_state = State::polling;
    bool m_loop = false;
    quint64 m_generation = 0;
    double m_retryDelay = 1;
    bool m_everConnected = false;
    bool m_thisLive = false;
    int m_failures = 0;
    std::unique_ptr<NativeLiveStream> m_stream;
    std::shared_ptr<NativeScheduled> m_wait;
};
