#pragma once

#include "shared_keys/NativeWrapRun.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>

#include <array>
#include <functional>
#include <memory>

class NativeScheduled;
class NativeSharedClock;
class NativeWrapRunQueue;
class QObject;

// Decides when key-wrap runs start: at once when started, then `interval` seconds after the end of each
// run, sooner (5, 15, 45 s) after runs whose uploads failed, and at once after a trigger; triggers during
// a run collapse into one follow-up run. It knows nothing of scripts or keys: the run body does the work,
// through the run queue, so the runs of one user never overlap.
//
// Every operation is safe from any thread and returns at once. Runs start on the thread that made the
// scheduler (its event loop must run); listeners are called there when a run finishes. Made through
// make(), kept by its owner; a run in progress keeps it alive, its timer does not.
class NativeWrapScheduler : public std::enable_shared_from_this<NativeWrapScheduler> {
public:
    using Body = std::function<QCoro::Task<NativeWrapRun>()>;
    using Listener = std::function<void(const NativeWrapRun&)>;

    static constexpr std::array<double, 3> retryDelays{5, 15, 45};

    // `queue` is the run queue it shares with the user's other schedulers; none: a queue of its own.
    static std::shared_ptr<NativeWrapScheduler> make(QString userId, std::shared_ptr<NativeSharedClock> clock,
                                                     double interval, Body run,
                                                     std::shared_ptr<NativeWrapRunQueue> queue = nullptr);
    ~NativeWrapScheduler();

    NativeWrapScheduler(const NativeWrapScheduler&) = delete;
    NativeWrapScheduler& operator=(const NativeWrapScheduler&) = delete;

    const QString& userId() const { return m_userId; }

    // Listeners live as long as the scheduler and hear every finished run, in the order they were added.
    void addListener(Listener listener);
    // Turns periodic runs on and runs at once; only the first call on a scheduler not stopped counts.
    void start();
    // A run now, or right after the current one.
    void trigger();
    // Returns when no run of this scheduler is active (a follow-up due counts as active).
    QCoro::Task<void> idle();
    // For good: no timer, no further run; a run in progress finishes and its listeners hear it.
    void stop();

private:
    struct State {
        bool running = false;
        bool again = false;
        bool started = false;
        bool stopped = false;
        int retries = 0;
        std::shared_ptr<NativeScheduled> timer;
        QMap<int, Listener> listeners;
        int nextListener = 0;
        QList<std::function<void()>> idleWaiters;
    };

    NativeWrapScheduler(QString userId, std::shared_ptr<NativeSharedClock> clock, double interval, Body run,
                        std::shared_ptr<NativeWrapRunQueue> queue);

    void launch();
    static QCoro::Task<> runOnce(std::shared_ptr<NativeWrapScheduler> self);
    static QCoro::Task<NativeWrapRun> bodyOnce(std::weak_ptr<NativeWrapScheduler> weak, Body body);
    bool isStopped() const;
    void finish(const NativeWrapRun& run);

    const QString m_userId;
    const std::shared_ptr<NativeSharedClock> m_clock;
    const double m_interval;
    const Body m_body;
    const std::shared_ptr<NativeWrapRunQueue> m_queue;
    QObject* m_home; // lives on the making thread; runs start there
    mutable QMutex m_lock;
    State m_state;
};
