/*
 * Runs a sprint through idle, active and complete. start() takes a baseline and an end time, a
 * repeating timer feeds tick(), and the tick that finds no time left calls finish(), which freezes
 * the result; reset() leads back to idle. Changes are announced through changed() after the fields
 * are set, so listeners can read the new state from the getters.
 */
#include "stats/sprint/WritingSprintSession.h"

#include "stats/sprint/WritingSprintCounting.h"

#include "platform/MainThread.h"
#include "platform/NativeScheduled.h"
#include "platform/NativeSharedClock.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

WritingSprintSession::WritingSprintSession(std::shared_ptr<NativeSharedClock> clock, QObject* parent)
    : QObject(parent)
    , m_clock(std::move(clock))
{}

WritingSprintSession::~WritingSprintSession()
{
    stopTimer();
}

QString WritingSprintSession::countdownText(qint64 seconds)
{
    const qint64 s = std::max<qint64>(seconds, 0);
    return u"%1:%2"_s.arg(s / 60).arg(s % 60, 2, 10, QChar(u'0'));
}

WritingSprintStats WritingSprintSession::displayedStats() const
{
    switch (m_phase) {
    case WritingSprintPhase::idle:
        return {};
    case WritingSprintPhase::active:
        return WritingSprintCounting::added(m_currentStats, m_baseline);
    case WritingSprintPhase::complete:
        return m_finalStats;
    }
    return {};
}

void WritingSprintSession::update(const WritingSprintStats& stats, const std::optional<QDateTime>& changedAt)
{
    m_currentStats = stats;
    // Counts can arrive after the end for typing done before it, so the time of the change
    // decides, not that of the arrival.
    if (m_phase == WritingSprintPhase::complete && changedAt && m_finishedAt && *changedAt <= *m_finishedAt)
        m_finalStats = WritingSprintCounting::added(stats, m_baseline);
    Q_EMIT changed();
}

void WritingSprintSession::setDurationMinutes(qint64 minutes)
{
    if (m_phase != WritingSprintPhase::idle)
        return;
    m_durationMinutes = std::clamp<qint64>(minutes, 1, 180);
    m_remainingSeconds = m_durationMinutes * 60;
    Q_EMIT changed();
}

void WritingSprintSession::setVomitModeEnabled(bool enabled)
{
    m_vomitModeEnabled = enabled;
    // In an active sprint the switch takes effect at once; in the other phases it is only
    // remembered for the next start().
    setVomitModeActive(m_phase == WritingSprintPhase::active && enabled);
    Q_EMIT changed();
}

void WritingSprintSession::start(const WritingSprintStats& stats)
{
    // Starting during a running sprint replaces it, so the old timer must go first.
    stopTimer();
    m_finishedAt.reset();
    m_currentStats = stats;
    m_baseline = stats;
    m_finalStats = {};
    m_remainingSeconds = m_durationMinutes * 60;
    m_endsAt = m_clock->now().addSecs(m_remainingSeconds);
    m_phase = WritingSprintPhase::active;
    setVomitModeActive(m_vomitModeEnabled);
    scheduleTick();
    Q_EMIT changed();
}

void WritingSprintSession::tick(const QDateTime& now)
{
    if (m_phase != WritingSprintPhase::active || !m_endsAt)
        return;
    const double left = double(now.msecsTo(*m_endsAt)) / 1000.0;
    // Rounded up, so 0.2 s left still shows 1, and 0 is reached only at the end time. Past it, the
    // negative value becomes 0.
    const qint64 remaining = std::max<qint64>(qint64(std::ceil(left)), 0);
    if (remaining != m_remainingSeconds) {
        m_remainingSeconds = remaining;
        Q_EMIT changed();
    }
    if (m_remainingSeconds == 0)
        finish();
}

void WritingSprintSession::finish()
{
    if (m_phase != WritingSprintPhase::active)
        return;
    stopTimer();
    m_endsAt.reset();
    m_finishedAt = m_clock->now();
    m_finalStats = WritingSprintCounting::added(m_currentStats, m_baseline);
    m_remainingSeconds = 0;
    m_phase = WritingSprintPhase::complete;
    setVomitModeActive(false);
    Q_EMIT changed();
}

void WritingSprintSession::reset()
{
    stopTimer();
    m_endsAt.reset();
    m_finishedAt.reset();
    m_finalStats = {};
    m_remainingSeconds = m_durationMinutes * 60;
    m_phase = WritingSprintPhase::idle;
    setVomitModeActive(false);
    Q_EMIT changed();
}

void WritingSprintSession::scheduleTick()
{
    QPointer<WritingSprintSession> self(this);
    const quint64 generation = ++m_timerGeneration;
    auto fire = [self, generation] {
        // A firing that was already on its way when the timer stopped belongs to no sprint.
        if (!self || !self->m_timer || self->m_timerGeneration != generation)
            return;
        // Rearmed before the tick: if this tick finishes the sprint, stopTimer() cancels the new
        // timer. The other way round, the timer would run on after the finish.
        self->scheduleTick();
        self->tick(self->m_clock->now());
    };
    m_timer = m_clock->after(0.5, [fire] { MainThread::run(fire); });
}

void WritingSprintSession::stopTimer()
{
    // Makes a callback already queued see a different generation and return, which cancelling the
    // timer alone might not achieve.
    ++m_timerGeneration;
    if (m_timer) {
        m_timer->cancel();
        m_timer.reset();
    }
}

void WritingSprintSession::setVomitModeActive(bool active)
{
    m_vomitModeActive = active;
}
