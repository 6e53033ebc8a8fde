/*
 * Measures a script's elements once at construction and again after later edits settle. The first
 * analysis runs inside the constructor, so it is there at once, while the first sprint count goes
 * to the background. After that, update() stores the new elements and starts the wait,
 * measureAfterQuiet() hands a copy to a background job, and its continuation stores the results
 * and emits the signals. The generation number ties these steps together: each step compares the
 * one it was given with the current one.
 */
#include "document/ScreenplayDocumentMetrics.h"

#include "document/ScreenplayDocumentServices.h"
#include "model/ScreenplayElementLines.h"
#include "platform/Async.h"
#include "platform/MainThread.h"
#include "platform/NativeScheduled.h"
#include "platform/NativeSharedClock.h"

#include <QPointer>
#include <QTimer>

QDateTime ScreenplayDocumentMetrics::distantPast()
{
    return QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
}

ScreenplayDocumentMetrics::ScreenplayDocumentMetrics(const ScreenplayElementList& elements, bool measuresSprint,
                                                     Measures measures, QObject* parent)
    : QObject(parent)
    , m_elements(elements)
    , m_measuresSprint(measuresSprint)
    , m_measures(std::move(measures))
    , m_sprintStatsChangedAt(distantPast())
{
    // Without an analyze function the analysis stays null. The watchdog times this call only when
    // the constructor runs on the main thread.
    if (m_measures.analyze) {
        auto analyze = [&] { m_analysis = m_measures.analyze(m_elements); };
        if (m_measures.watchdog && MainThread::isCurrent())
            m_measures.watchdog->during(QLatin1StringView("document_window"), analyze);
        else
            analyze();
    }
    if (m_measuresSprint)
        measureInitialSprint();
}

ScreenplayDocumentMetrics::~ScreenplayDocumentMetrics()
{
    // A callback that has already been posted can still run after this; its QPointer is null by
    // then, so it does nothing.
    if (m_pending)
        m_pending->cancel();
}

namespace {

// The parameters are taken by value so that they live in the coroutine's frame until the
// background job ends.
QCoro::Task<WritingSprintStats> sprintOf(std::function<WritingSprintStats(const ScreenplayElementList&)> measure,
                                         ScreenplayElementList elements)
{
    auto job = [measure, elements] { return measure ? measure(elements) : WritingSprintStats{}; };
    // Named, never written inside a co_await: GCC 12 destroys a closure temporary there twice.
    auto measuring = runInBackground(std::move(job));
    co_return co_await measuring;
}

struct Measured {
    std::shared_ptr<const NativeScreenplayAnalysis> analysis;
    std::optional<WritingSprintStats> sprint;
};

QCoro::Task<Measured> measuredOf(ScreenplayDocumentMetrics::Measures measures, ScreenplayElementList elements,
                                 bool withSprint)
{
    auto job = [measures, elements, withSprint] {
        Measured measured;
        if (measures.analyze)
            measured.analysis = measures.analyze(elements);
        // Left empty when sprints are not measured, which differs from zero counts: the receiver
        // then leaves its sprint stats and their time alone.
        if (withSprint)
            measured.sprint = measures.measureSprint ? measures.measureSprint(elements) : WritingSprintStats{};
        return measured;
    };
    auto measuring = runInBackground(std::move(job));
    co_return co_await measuring;
}

} // namespace

void ScreenplayDocumentMetrics::measureInitialSprint()
{
    // This is 0 during construction. The first real update makes it 1, so an initial count still
    // running is dropped and the update's own measurement supplies the stats.
    const quint64 generation = m_generation;
    const ScreenplayElementList measured = m_elements;
    QPointer<ScreenplayDocumentMetrics> self(this);
    QCoro::connect(sprintOf(m_measures.measureSprint, measured), this,
                   [self, generation, measured](const WritingSprintStats& stats) {
                       if (!self || self->m_generation != generation || self->m_elements != measured)
                           return;
                       // The exchange stores the new stats and yields the old ones, so the signal
                       // is emitted only when the counts differ.
                       if (std::exchange(self->m_sprintStats, stats) != stats)
                           Q_EMIT self->sprintStatsChanged();
                   });
}

void ScreenplayDocumentMetrics::update(const ScreenplayElementList& elements, const QDateTime& at)
{
    if (equalElements(elements, m_elements))
        return;
    m_elements = elements;
    const quint64 generation = ++m_generation;
    // Cancelling may come too late, and the timer below is never cancelled. With updates 1 and 2
    // inside one wait, callback 1 finds generation 2 and stops.
    if (m_pending)
        m_pending->cancel();
    m_pending.reset();

    QPointer<ScreenplayDocumentMetrics> self(this);
    auto afterQuiet = [self, generation, at] {
        if (self && self->m_generation == generation)
            self->measureAfterQuiet(generation, at);
    };
    if (m_measures.clock) {
        // The clock fires on a thread of its own; the work starts back on the main thread.
        m_pending = m_measures.clock->after(quietDelay, [afterQuiet] { MainThread::post(afterQuiet); });
    } else {
        QTimer::singleShot(int(quietDelay * 1000), this, afterQuiet);
    }
}

void ScreenplayDocumentMetrics::measureAfterQuiet(quint64 generation, const QDateTime& at)
{
    m_pending.reset();
    const ScreenplayElementList measured = m_elements;
    QPointer<ScreenplayDocumentMetrics> self(this);
    QCoro::connect(measuredOf(m_measures, measured, m_measuresSprint), this,
                   [self, generation, measured, at](const Measured& result) {
                       // A newer update, or elements that moved on, make this result stale.
                       if (!self || self->m_generation != generation || self->m_elements != measured)
                           return;
                       self->m_analysis = result.analysis;
                       Q_EMIT self->analysisChanged();
                       if (result.sprint) {
                           // Set before the signal so that its receivers read the matching time,
                           // and set even when the counts come out equal.
                           self->m_sprintStatsChangedAt = at;
                           if (std::exchange(self->m_sprintStats, *result.sprint) != *result.sprint)
                               Q_EMIT self->sprintStatsChanged();
                       }
                   });
}
