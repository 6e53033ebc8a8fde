#include "document/ScriptCounts.h"

#include "platform/Async.h"

#include <utility>

ScriptCounts::ScriptCounts(ScriptMeasure measure, Document document)
    : m_measure(std::move(measure))
    , m_document(std::move(document))
{}

QuirewellStats ScriptCounts::count(const ScreenplayElementList& elements)
{
    ++m_changes;
    return m_measure.stats(elements);
}

bool ScriptCounts::seed(ScriptMeasure measure)
{
    if (m_measure.holdsElements() || !measure.isValid())
        return false;
    m_measure = std::move(measure);
    // A recount already running started from the empty measure: it must not put that one back.
    ++m_changes;
    return true;
}

void ScriptCounts::recountSoon()
{
    if (m_recounting) {
        m_recountAgain = true;
        return;
    }
    m_recounting = true;
    recount(m_document.elements(), m_measure, m_changes);
}

QCoro::Task<void> ScriptCounts::recount(ScreenplayElementList elements, ScriptMeasure measure, int changes)
{
    struct Counted {
        QuirewellStats stats;
        ScriptMeasure measure;
    };
    const std::weak_ptr<const int> alive = m_alive;
    auto job = [elements, measure]() mutable {
        const QuirewellStats stats = measure.stats(elements);
        return Counted{stats, std::move(measure)};
    };
    // Named, never written inside a co_await: GCC 12 destroys a closure temporary there twice.
    auto counting = runInBackground(std::move(job));
    Counted counted = co_await counting;
    if (alive.expired())
        co_return;

    m_recounting = false;
    // An edit measured the elements meanwhile: its measure describes newer elements than this one.
    if (m_changes == changes) {
        m_measure = std::move(counted.measure);
        ++m_changes;
    }
    m_document.counted(elements, counted.stats);
    if (std::exchange(m_recountAgain, false))
        recountSoon();
}
