#pragma once

#include <QDateTime>

#include <functional>
#include <memory>
#include <optional>

class NativeScheduled;
class NativeSharedClock;
class QTimer;

// Runs an action once changes have been quiet for a while, and never later than a longest wait after the
// first change it has not run for: a burst of typing is kept once, and steady typing still every few
// seconds (the recovery copy, a cloud script's seal). Its timer runs on a clock, whose action hops back to
// the main thread, or without one on the event loop. Main thread only. The action runs with the deadline
// still armed, so that it can take in a change it makes itself before it calls stop(); gone or stopped,
// the deadline never runs it.
class QuietDeadline {
public:
    // The waits in seconds; `clock` none for the event loop's own timer.
    QuietDeadline(double quiet, double longest, std::shared_ptr<NativeSharedClock> clock, std::function<void()> due);
    ~QuietDeadline();

    QuietDeadline(const QuietDeadline&) = delete;
    QuietDeadline& operator=(const QuietDeadline&) = delete;

    // A change at `at`, the time being `now` (both on the clock's time): the action is due `quiet` after
    // it, or `longest` after the first change waiting, whichever comes first.
    void changed(const QDateTime& at, const QDateTime& now);
    // Nothing waits any more: the timer stops and the next change is the first again.
    void stop();

    bool isArmed() const { return m_armed; }
    // The first change the action has not run for yet.
    std::optional<QDateTime> firstWaiting() const { return m_firstWaiting; }

private:
    void cancelTimer();
    void fired(quint64 generation);

    const qint64 m_quietMs;
    const qint64 m_longestMs;
    const std::shared_ptr<NativeSharedClock> m_clock;
    const std::function<void()> m_due;
    std::optional<QDateTime> m_firstWaiting;
    bool m_armed = false;
    std::shared_ptr<NativeScheduled> m_scheduled;
    std::unique_ptr<QTimer, void (*)(QTimer*)> m_timer{nullptr, nullptr};
    quint64 m_generation = 0; // tells a stale timer action from the current one
    // The clock's actions hold this weakly: once the deadline is gone they do nothing.
    const std::shared_ptr<QuietDeadline*> m_self;
};
