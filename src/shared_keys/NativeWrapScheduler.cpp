#include "shared_keys/NativeWrapScheduler.h"

#include "shared_keys/NativeWrapRunQueue.h"
#include "platform/NativeScheduled.h"
#include "platform/NativeSharedClock.h"

#include <QCoro/QCoroFuture>

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPromise>

std::shared_ptr<NativeWrapScheduler> NativeWrapScheduler::make(QString userId, std::shared_ptr<NativeSharedClock> clock,
                                                               double interval, Body run,
                                                               std::shared_ptr<NativeWrapRunQueue> queue)
{
    return std::shared_ptr<NativeWrapScheduler>(
        new NativeWrapScheduler(std::move(userId), std::move(clock), interval, std::move(run),
                                queue ? std::move(queue) : std::make_shared<NativeWrapRunQueue>()));
}

NativeWrapScheduler::NativeWrapScheduler(QString userId, std::shared_ptr<NativeSharedClock> clock, double interval,
                                         Body run, std::shared_ptr<NativeWrapRunQueue> queue)
    : m_userId(std::move(userId))
    , m_clock(std::move(clock))
    , m_interval(interval)
    , m_body(std::move(run))
    , m_queue(std::move(queue))
    , m_home(new QObject)
{}

NativeWrapScheduler::~NativeWrapScheduler()
{
    if (m_state.timer)
        m_state.timer->cancel();
    // The last holder may be a run finishing inside one of the home object's own events. It may also be a
    // run still queued when the application object goes: its events are dropped under the event list's lock,
    // which a posted deletion would wait for, so the home object is left to the process's end then.
    if (QCoreApplication::closingDown())
        return;
    m_home->deleteLater();
}

void NativeWrapScheduler::addListener(Listener listener)
{
    QMutexLocker locker(&m_lock);
    m_state.listeners.insert(++m_state.nextListener, std::move(listener));
}

void NativeWrapScheduler::start()
{
    {
        QMutexLocker locker(&m_lock);
        if (m_state.started || m_state.stopped)
            return;
        m_state.started = true;
    }
    trigger();
}

void NativeWrapScheduler::trigger()
{
    {
        QMutexLocker locker(&m_lock);
        if (m_state.stopped)
            return;
        // However many triggers arrive during a run, one more run follows it.
        if (m_state.running) {
            m_state.again = true;
            return;
        }
        m_state.running = true;
        if (const auto timer = std::exchange(m_state.timer, nullptr))
            timer->cancel();
    }
    launch();
}

QCoro::Task<void> NativeWrapScheduler::idle()
{
    QFuture<void> idle;
    {
        QMutexLocker locker(&m_lock);
        if (!m_state.running)
            co_return;
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        idle = promise->future();
        m_state.idleWaiters.append([promise] { promise->finish(); });
    }
    co_await idle;
}

void NativeWrapScheduler::stop()
{
    QMutexLocker locker(&m_lock);
    m_state.stopped = true;
    m_state.again = false;
    if (const auto timer = std::exchange(m_state.timer, nullptr))
        timer->cancel();
}

void NativeWrapScheduler::launch()
{
    // Always through the home thread's event loop: the caller may be a timer's thread, and a trigger
    // returns before its run begins.
    QMetaObject::invokeMethod(
        m_home, [self = shared_from_this()] { runOnce(self); }, Qt::QueuedConnection);
}

bool NativeWrapScheduler::isStopped() const
{
    QMutexLocker locker(&m_lock);
    return m_state.stopped;
}

QCoro::Task<NativeWrapRun> NativeWrapScheduler::bodyOnce(std::weak_ptr<NativeWrapScheduler> weak, Body body)
{
    // A run still waiting behind another run of the user when the scheduler stopped never starts its body.
    const auto self = weak.lock();
    if (!self || self->isStopped())
        co_return NativeWrapRun{};
    auto running = body();
    co_return co_await running;
}

QCoro::Task<> NativeWrapScheduler::runOnce(std::shared_ptr<NativeWrapScheduler> self)
{
    NativeWrapRunQueue::Body body = [weak = std::weak_ptr(self), work = self->m_body] { return bodyOnce(weak, work); };
    auto queued = self->m_queue->run(self->m_userId, std::move(body));
    const NativeWrapRun run = co_await queued;
    self->finish(run);
}

void NativeWrapScheduler::finish(const NativeWrapRun& run)
{
    QList<Listener> listeners;
    {
        QMutexLocker locker(&m_lock);
        m_state.retries = run.uploadFailed >= 1 ? m_state.retries + 1 : 0;
        listeners = m_state.listeners.values(); // ascending registration numbers
    }
    for (const Listener& listener : listeners)
        listener(run);

    QList<std::function<void()>> waiters;
    bool followUp = false;
    {
        QMutexLocker locker(&m_lock);
        if (m_state.stopped) {
            m_state.running = false;
            waiters = std::exchange(m_state.idleWaiters, {});
        } else if (m_state.again) {
            m_state.again = false;
            followUp = true;
        } else {
            m_state.running = false;
            waiters = std::exchange(m_state.idleWaiters, {});
            if (const auto timer = std::exchange(m_state.timer, nullptr))
                timer->cancel();
            if (m_state.started) {
                const int retries = m_state.retries;
                const double delay = retries >= 1 && retries <= int(retryDelays.size())
                    ? std::min(retryDelays[size_t(retries - 1)], m_interval)
                    : m_interval;
                std::weak_ptr<NativeWrapScheduler> weak = weak_from_this();
                m_state.timer = m_clock->after(delay, [weak] {
                    if (const auto self = weak.lock())
                        self->trigger();
                });
            }
        }
    }
    for (const auto& resume : waiters)
        resume();
    if (followUp)
        launch();
}
