#include "platform/NativeSystemClock.h"

#include "platform/EndsWithApplication.h"
#include "platform/NativeScheduled.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>

namespace {

// Who runs the action is decided once: the timer firing (Pending -> Started), a cancel
// (Pending -> Cancelled), or the clock going away first (Pending -> Dropped). The winner owns the
// action from then on.
struct ScheduledAction {
    enum State {
        Pending,
        Started,
        Cancelled,
        Dropped
    };
    std::atomic<int> state = Pending;
    NativeSharedClock::Action action;

    bool claim(State next)
    {
        int expected = Pending;
        return state.compare_exchange_strong(expected, next, std::memory_order_acq_rel);
    }
};

// Held by the timer's side only: when the last copy goes (the timer fired, or the clock was
// destroyed with the timer still armed), an action that never started is released at once rather
// than with its handle.
struct ArmedAction {
    std::shared_ptr<ScheduledAction> scheduled;
    ~ArmedAction()
    {
        if (scheduled && scheduled->claim(ScheduledAction::Dropped))
            scheduled->action = nullptr;
    }
};

qint64 delayInMilliseconds(double seconds)
{
    if (!(seconds > 0))
        return 0; // zero, negative and NaN all mean at once
    const double ms = std::ceil(seconds * 1000.0);
    return ms >= double(INT_MAX) ? INT_MAX : qint64(ms);
}

// Owns the timers' host and destroys it on this thread once its event loop ends, with every timer
// still armed. A deferred delete would not do: once the application object is gone (a clock kept in a
// static goes after it) Qt delivers no events, so the host, its timers and what their actions hold
// would outlive the clock. A thread that never ran leaves the host to the destructor, with no timer on it.
class ClockThread final : public QThread {
public:
    ClockThread()
        : m_host(std::make_unique<QObject>())
    {
        setObjectName(QStringLiteral("clock"));
        m_host->moveToThread(this);
    }

    QObject* host() const { return m_host.get(); }

protected:
    void run() override
    {
        exec();
        m_host.reset();
    }

private:
    std::unique_ptr<QObject> m_host;
};

} // namespace

NativeSystemClock::NativeSystemClock()
{
    auto thread = std::make_unique<ClockThread>();
    m_timerHost = thread->host();
    m_thread = std::move(thread);
    m_thread->start();
    m_end = std::make_unique<EndsWithApplication>([this] { stop(); });
}

NativeSystemClock::~NativeSystemClock()
{
    m_end.reset();
    stop();
}

void NativeSystemClock::stop()
{
    m_ended = true;
    m_thread->quit();
    m_thread->wait();
}

std::shared_ptr<NativeScheduled> NativeSystemClock::after(double seconds, Action action)
{
    EndsWithApplication::follow();
    // Ended with the application: the action never runs, and goes now with what it holds.
    if (m_ended)
        return std::make_shared<NativeScheduled>([] {});
    auto scheduled = std::make_shared<ScheduledAction>();
    scheduled->action = std::move(action);
    // The deadline counts from now, not from when the clock's thread gets to arm the timer.
    const QDeadlineTimer deadline(delayInMilliseconds(seconds), Qt::PreciseTimer);

    QObject* host = m_timerHost;
    auto armed = std::make_shared<ArmedAction>();
    armed->scheduled = scheduled;
    QMetaObject::invokeMethod(
        host,
        [host, armed, deadline] {
            auto* timer = new QTimer(host);
            timer->setSingleShot(true);
            timer->setTimerType(Qt::PreciseTimer);
            QObject::connect(timer, &QTimer::timeout, host, [timer, armed] {
                timer->deleteLater();
                if (!armed->scheduled->claim(ScheduledAction::Started))
                    return;
                NativeSharedClock::Action run = std::move(armed->scheduled->action);
                run();
            });
            timer->start(int(std::clamp<qint64>(deadline.remainingTime(), 0, INT_MAX)));
        },
        Qt::QueuedConnection);

    return std::make_shared<NativeScheduled>([scheduled] {
        // The timer stays armed and fires into nothing; what the action held is released now.
        if (scheduled->claim(ScheduledAction::Cancelled))
            scheduled->action = nullptr;
    });
}

QDateTime NativeSystemClock::now() const
{
    return QDateTime::currentDateTimeUtc();
}
