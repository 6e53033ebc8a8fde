#pragma once

#include <QObject>

#include <functional>

// Holds every request to quit (the Quit item, the last window closing, a desktop asking) until the
// delegate agrees. An agreed quit goes ahead; the windows may still refuse to close (a script with
// unsaved changes whose writer cancels), and then the application keeps running and the next
// request is asked about again.
class QuirewellTerminationGate : public QObject {
    Q_OBJECT

public:
    enum class Answer {
        now,
        later
    };
    using Ask = std::function<Answer()>;
    using Quit = std::function<void()>;

    // `quit` starts the quit again once a deferred one is agreed; the application's by default.
    explicit QuirewellTerminationGate(Ask ask, Quit quit = {}, QObject* parent = nullptr);

    // Installs the gate on the application object.
    void install();

    // Answers the request that was deferred: true quits, false keeps running. Without a deferred
    // request it does nothing.
    void reply(bool quit);

    bool isWaiting() const { return m_state == State::waiting; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class State {
        idle,
        waiting,
        quitting
    };

    void letThrough();

    Ask m_ask;
    Quit m_quit;
    State m_state = State::idle;
    bool m_asking = false;
};
