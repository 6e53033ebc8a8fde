#pragma once

#include "model/ScreenplayElementList.h"
#include "document/WritingSprintStats.h"

#include <QDateTime>
#include <QList>
#include <QObject>

#include <functional>
#include <memory>

class MainOperationWatch;
class NativeScheduled;
class NativeSharedClock;
struct NativeScreenplayAnalysis;

// The local analysis of a script (scenes, characters, tags, notes) and, when asked, its writing-sprint
// counts, kept up to date for a window: each change of the elements is measured off the main thread a
// quarter of a second after the elements stop changing, and a result is applied only while the elements
// are still the ones measured. The document window makes one that measures sprints, the navigator one
// that does not. Main thread only.
class ScreenplayDocumentMetrics : public QObject {
    Q_OBJECT

public:
    // The measurements themselves belong to the window and writing-stats areas; both may run off the main
    // thread.
    struct Measures {
        std::function<std::shared_ptr<const NativeScreenplayAnalysis>(const ScreenplayElementList&)> analyze;
        std::function<WritingSprintStats(const ScreenplayElementList&)> measureSprint;
        // The clock of the quarter-second wait; a timer of the event loop when absent.
        std::shared_ptr<NativeSharedClock> clock;
        std::shared_ptr<MainOperationWatch> watchdog;
    };

    static constexpr double quietDelay = 0.25;

    // Analyses `elements` at once and, with `measuresSprint`, counts their sprint stats in the background.
    ScreenplayDocumentMetrics(const ScreenplayElementList& elements, bool measuresSprint, Measures measures,
                              QObject* parent = nullptr);
    ~ScreenplayDocumentMetrics() override;

    std::shared_ptr<const NativeScreenplayAnalysis> analysis() const { return m_analysis; }
    WritingSprintStats sprintStats() const { return m_sprintStats; }
    // When the change that the sprint counts reflect was made; the distant past until then.
    QDateTime sprintStatsChangedAt() const { return m_sprintStatsChangedAt; }
    bool measuresSprint() const { return m_measuresSprint; }
    const ScreenplayElementList& elements() const { return m_elements; }

    static QDateTime distantPast();

    // The elements changed at `at`. An equal list changes nothing, not even a pending update.
    void update(const ScreenplayElementList& elements, const QDateTime& at);

Q_SIGNALS:
    void analysisChanged();
    void sprintStatsChanged();

private:
    void measureInitialSprint();
    void measureAfterQuiet(quint64 generation, const QDateTime& at);

    ScreenplayElementList m_elements;
    bool m_measuresSprint;
    Measures m_measures;
    std::shared_ptr<const NativeScreenplayAnalysis> m_analysis;
    WritingSprintStats m_sprintStats;
    QDateTime m_sprintStatsChangedAt;
    // Each update starts a new generation; work of an older one is dropped.
    quint64 m_generation = 0;
    std::shared_ptr<NativeScheduled> m_pending;
};
