#pragma once

#include "document/WritingSprintStats.h"

#include <QDateTime>
#include <QObject>

#include <memory>
#include <optional>

class NativeScheduled;
class NativeSharedClock;

enum class WritingSprintPhase {
    idle,
    active,
    complete
};

// One timed sprint of a window: its phase, chosen length, countdown, the counts at the start and the
// latest ones, and the vomit-mode switch. Every tick recomputes the time left from the end time, so a late
// or skipped tick never lengthens a sprint. Main thread only; the clock is injected.
class WritingSprintSession : public QObject {
    Q_OBJECT

public:
    explicit WritingSprintSession(std::shared_ptr<NativeSharedClock> clock, QObject* parent = nullptr);
    ~WritingSprintSession() override;

    WritingSprintPhase phase() const { return m_phase; }
    qint64 durationMinutes() const { return m_durationMinutes; }
    qint64 remainingSeconds() const { return m_remainingSeconds; }
    WritingSprintStats finalStats() const { return m_finalStats; }
    bool isVomitModeActive() const { return m_vomitModeActive; }
    bool vomitModeEnabled() const { return m_vomitModeEnabled; }
    std::optional<QDateTime> finishedAt() const { return m_finishedAt; }
    WritingSprintStats displayedStats() const;

    // The latest counts; in `complete`, counts of a change made at or before the finish replace the result.
    void update(const WritingSprintStats& stats, const std::optional<QDateTime>& changedAt);
    void setDurationMinutes(qint64 minutes);
    void setVomitModeEnabled(bool enabled);
    void start(const WritingSprintStats& stats);
    void finish();
    void reset();

    // One countdown step at `now`; the timer calls it every half second.
    void tick(const QDateTime& now);

    static QString countdownText(qint64 seconds); // "25:00", "0:59", "180:00"

Q_SIGNALS:
    void changed();

private:
    void scheduleTick();
    void stopTimer();
    void setVomitModeActive(bool active);

    std::shared_ptr<NativeSharedClock> m_clock;
    WritingSprintPhase m_phase = WritingSprintPhase::idle;
    qint64 m_durationMinutes = 25;
    qint64 m_remainingSeconds = 1500;
    WritingSprintStats m_finalStats;
    bool m_vomitModeActive = false;
    bool m_vomitModeEnabled = false;
    WritingSprintStats m_baseline;
    WritingSprintStats m_currentStats;
    std::optional<QDateTime> m_endsAt;
    std::shared_ptr<NativeScheduled> m_timer;
    quint64 m_timerGeneration = 0;
    std::optional<QDateTime> m_finishedAt;
};
