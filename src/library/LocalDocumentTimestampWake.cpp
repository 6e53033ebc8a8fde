/*
 * Runs one delayed callback at a time against a shared clock. schedule() first cancels, then hands
 * the clock a closure that posts to the main thread, where the shared generation counter decides
 * whether it still counts.
 */
#include "library/LocalDocumentTimestampWake.h"

#include "platform/MainThread.h"
#include "platform/NativeScheduled.h"
#include "platform/NativeSharedClock.h"

#include <algorithm>

LocalDocumentTimestampWake::LocalDocumentTimestampWake(std::shared_ptr<NativeSharedClock> clock,
                                                       std::function<void()> wake)
    : m_clock(std::move(clock))
    , m_wake(std::move(wake))
{}

LocalDocumentTimestampWake::~LocalDocumentTimestampWake()
{
    cancel();
}

void LocalDocumentTimestampWake::schedule(const std::optional<QDateTime>& moment)
{
    cancel();
    if (!moment)
        return;
    const double seconds = std::max<qint64>(0, m_clock->now().msecsTo(*moment)) / 1000.0;
    // The generation tells a wake-up that came after a newer schedule or a cancel to do nothing.
    const quint64 generation = *m_generation;
    const std::weak_ptr<quint64> current = m_generation;
    m_pending = m_clock->after(seconds, [this, current, generation] {
        MainThread::post([this, current, generation] {
            const std::shared_ptr<quint64> now = current.lock();
            // An expired pointer means the object is gone, so this check must come before any use
            // of m_pending or m_wake.
            if (!now || *now != generation)
                return;
            // Cleared first, because the callback may call schedule() and store a new m_pending.
            m_pending.reset();
            m_wake();
        });
    });
}

void LocalDocumentTimestampWake::cancel()
{
    // A closure already posted to the main thread is stopped by this new number, not by m_pending.
    ++*m_generation;
    if (m_pending) {
        m_pending->cancel();
        m_pending.reset();
    }
}

bool LocalDocumentTimestampWake::isWaiting() const
{
    return m_pending && !m_pending->isCancelled();
}
