#include "platform/QuietDeadline.h"

#include "platform/MainThread.h"
#include "platform/NativeScheduled.h"
#include "platform/NativeSharedClock.h"

#include <QTimer>

#include <algorithm>

QuietDeadline::QuietDeadline(double quiet, double longest, std::shared_ptr<NativeSharedClock> clock,
                             std::function<void()> due)
    : m_quietMs(qint64(quiet * 1000))
    , m_longestMs(qint64(longest * 1000))
    , m_clock(std::move(clock))
    , m_due(std::move(due))
    , m_self(std::make_shared<QuietDeadline*>(this))
{}

QuietDeadline::~QuietDeadline()
{
    cancelTimer();
}

void QuietDeadline::changed(const QDateTime& at, const QDateTime& now)
{
    if (!m_firstWaiting)
        m_firstWaiting = at;
    const QDateTime dueAt = std::min(at.addMSecs(m_quietMs), m_firstWaiting->addMSecs(m_longestMs));
    const qint64 delayMs = std::max<qint64>(0, now.msecsTo(dueAt));

    cancelTimer();
    m_armed = true;
    if (!m_clock) {
        if (!m_timer) {
            // The action may let go of the deadline from inside the timer's own timeout: the timer is
            // deleted on a later turn.
            m_timer =
                std::unique_ptr<QTimer, void (*)(QTimer*)>(new QTimer, [](QTimer* timer) { timer->deleteLater(); });
            m_timer->setSingleShot(true);
            // A stopped timer never times out, so the one it times out for is the current one.
            QObject::connect(m_timer.get(), &QTimer::timeout, [this] { fired(m_generation); });
        }
        m_timer->start(int(delayMs));
        return;
    }
    m_scheduled = m_clock->after(double(delayMs) / 1000.0, [weak = std::weak_ptr(m_self), generation = m_generation] {
        MainThread::run([weak, generation] {
            if (const auto self = weak.lock())
                (*self)->fired(generation);
        });
    });
}

void QuietDeadline::stop()
{
    cancelTimer();
    m_armed = false;
    m_firstWaiting.reset();
}

void QuietDeadline::cancelTimer()
{
    ++m_generation;
    if (m_scheduled)
        std::exchange(m_scheduled, nullptr)->cancel();
    if (m_timer)
        m_timer->stop();
}

void QuietDeadline::fired(quint64 generation)
{
    // A timer stopped or replaced after its action had already left the clock's thread.
    if (generation != m_generation || !m_armed)
        return;
    m_due();
}
