/*
 * Counts microseconds past a start time and moves that count only in advance, which takes due
 * actions out of an ordered map one at a time and runs them. One mutex guards the shared state and
 * is let go before an action runs, so an action may itself schedule, cancel or ask for the time.
 */
#include "support/ManualClock.h"

#include "platform/NativeScheduled.h"

#include <QMutex>

#include <cmath>
#include <map>
#include <utility>

namespace {
// Microseconds, so that sums of decimal delays land exactly where a test expects them.
qint64 toMicroseconds(double seconds)
{
    // Delays of 0.1 s and 0.2 s add up to exactly 300000 here, while the doubles sum to slightly
    // more than 0.3. NaN counts as no delay.
    return std::isnan(seconds) ? 0 : std::llround(seconds * 1e6);
}
} // namespace

struct ManualClock::State {
    mutable QMutex mutex;
    QDateTime start;
    qint64 nowMicros = 0;
    quint64 nextSequence = 0;
    // Keyed by (deadline, sequence): iteration order is firing order.
    std::map<std::pair<qint64, quint64>, Action> pending;
};

ManualClock::ManualClock(const QDateTime& start)
    : m_state(std::make_shared<State>())
{
    m_state->start = start.toUTC();
}

ManualClock::~ManualClock() = default;

std::shared_ptr<NativeScheduled> ManualClock::after(double seconds, Action action)
{
    QMutexLocker lock(&m_state->mutex);
    // A negative delay falls due at once. The sequence number makes each key unique, so equal
    // deadlines never collide in the map.
    const auto key =
        std::pair(m_state->nowMicros + std::max<qint64>(0, toMicroseconds(seconds)), m_state->nextSequence++);
    m_state->pending.emplace(key, std::move(action));
    // Holds the state weakly, so the callback may outlive the clock and then does nothing.
    return std::make_shared<NativeScheduled>([weak = std::weak_ptr<State>(m_state), key] {
        if (const auto state = weak.lock()) {
            // Declared before the lock and so destroyed after its release: destroying what the
            // action captured may call back into the clock.
            Action dropped;
            QMutexLocker lock(&state->mutex);
            if (const auto it = state->pending.find(key); it != state->pending.end()) {
                dropped = std::move(it->second);
                state->pending.erase(it);
            }
        }
    });
}

QDateTime ManualClock::now() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->start.addMSecs(m_state->nowMicros / 1000);
}

void ManualClock::advance(double seconds)
{
    qint64 target;
    {
        QMutexLocker lock(&m_state->mutex);
        target = m_state->nowMicros + std::max<qint64>(0, toMicroseconds(seconds));
    }
    for (;;) {
        Action action;
        {
            QMutexLocker lock(&m_state->mutex);
            // Looked up afresh on each pass, since the action just run may have added or removed
            // entries.
            const auto first = m_state->pending.begin();
            if (first == m_state->pending.end() || first->first.first > target)
                break;
            m_state->nowMicros = std::max(m_state->nowMicros, first->first.first);
            action = std::move(first->second);
            m_state->pending.erase(first);
        }
        action(); // outside the lock: actions schedule and cancel
    }
    QMutexLocker lock(&m_state->mutex);
    m_state->nowMicros = target;
}

int ManualClock::pendingCount() const
{
    QMutexLocker lock(&m_state->mutex);
    return int(m_state->pending.size());
}

int ManualClock::pendingIn(double seconds) const
{
    QMutexLocker lock(&m_state->mutex);
    const qint64 due = m_state->nowMicros + std::max<qint64>(0, toMicroseconds(seconds));
    int count = 0;
    // Sequence 0 is the lowest there is, so the search lands on the first entry with this
    // deadline.
    for (auto it = m_state->pending.lower_bound({due, 0}); it != m_state->pending.end() && it->first.first == due; ++it)
        ++count;
    return count;
}
