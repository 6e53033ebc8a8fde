#include "window/SceneTimelineWeights.h"

#include "model/TextComparison.h"
#include "navigator/ElementStretchSince.h"
#include "navigator/NativeScreenplayAnalysis.h"
#include "window/SceneOutlineStripMetrics.h"

#include <algorithm>

namespace {

// Whether an element measures as it did: the same storage, or the same type and text.
bool sameMeasure(const ScreenplayElement& a, const ScreenplayElement& b)
{
    return a.sharesStorageWith(b) || (sameUnits(a.text(), b.text()) && a.hasSameType(b));
}

enum class Match {
    Same,
    SameText,
    Changed
};

// The elements a measure read against the scene's range now: all of them, or the first ones when the
// measure read only those.
Match compare(const ScreenplayElementList& measured, bool whole, const ScreenplayElementList& elements, qsizetype start,
              qsizetype end)
{
    if (whole ? measured.size() != end - start : measured.size() > end - start)
        return Match::Changed;
    end = start + measured.size();
    Match match = Match::Same;
    for (qsizetype i = start; i < end; ++i) {
        const ScreenplayElement& before = measured[i - start];
        if (before.sharesStorageWith(elements[i]))
            continue;
        if (!sameMeasure(before, elements[i]))
            return Match::Changed;
        match = Match::SameText;
    }
    return match;
}

} // namespace

SceneTimelineWeights::SceneTimelineWeights()
    : SceneTimelineWeights(Measure([](const ScreenplayElementList& elements, qsizetype start, qsizetype end) {
        const auto width = NativeScreenplayAnalysis::sceneTimelineWidthRead(elements, start, end);
        return Weighed{width.width, width.read};
    }))
{}

SceneTimelineWeights::SceneTimelineWeights(Measure measure)
    : m_measure(std::move(measure))
{}

SceneTimelineWeights::SceneTimelineWeights(WholeMeasure measure)
    : m_measure([measure = std::move(measure)](const ScreenplayElementList& elements, qsizetype start, qsizetype end) {
        return Weighed{measure(elements, start, end), end - start};
    })
{}

QList<double> SceneTimelineWeights::weights(const ScreenplayElementList& elements, const QList<Scene>& scenes)
{
    return weights(elements, scenes, std::optional<Changed>());
}

QList<double> SceneTimelineWeights::weights(const ScreenplayElementList& elements, const QList<Scene>& scenes,
                                            const ElementStretchSince& changed)
{
    if (!changed.known() || changed.countRead() != m_lastElements.size() || changed.count() != elements.size())
        return weights(elements, scenes, std::optional<Changed>());
    return weights(elements, scenes, Changed{changed.prefix(), changed.end()});
}

QList<double> SceneTimelineWeights::weights(const ScreenplayElementList& elements, const QList<Scene>& scenes,
                                            std::optional<Changed> changed)
{
    const bool sameElements = changed ? changed->from >= changed->to && elements.size() == m_lastElements.size()
                                      : elements.sharesStorageWith(m_lastElements);
    if (sameElements && scenes == m_lastScenes) {
        m_lastElements = elements;
        m_lastMeasuredCount = 0;
        return m_lastWeights;
    }

    // The same scenes over a list of the same length (a keystroke): a scene none of whose lines changed
    // storage weighs what it weighed, and only the scenes around the changed lines are looked at.
    const qsizetype count = elements.size();
    qsizetype changedFrom = 0;
    qsizetype changedTo = count;
    const bool sameShape = !m_lastElements.isEmpty() && count == m_lastElements.size() && scenes == m_lastScenes
        && m_lastWeights.size() == scenes.size();
    if (sameShape && changed) {
        changedFrom = changed->from;
        changedTo = changed->to;
    } else if (sameShape) {
        changedFrom = elements.sharedPrefix(m_lastElements);
        changedTo = count - elements.sharedSuffix(m_lastElements, count - changedFrom);
    }

    QList<qsizetype> headings;
    headings.reserve(scenes.size());
    for (const Scene& scene : scenes)
        headings.append(scene.index);
    const auto ranges = SceneOutlineStripMetrics::sceneRanges(headings, elements.size());

    QList<double> result;
    result.reserve(scenes.size());
    m_lastMeasuredCount = 0;
    ++m_generation;
    for (qsizetype i = 0; i < scenes.size(); ++i) {
        const auto [start, end] = ranges[i];
        if (sameShape && (end <= changedFrom || start >= changedTo) && start < end) {
            result.append(m_lastWeights[i]);
            continue;
        }
        const auto found = m_entries.find(scenes[i].id);
        const bool known = found != m_entries.end() && found->generation != m_generation;
        Entry& entry = known ? *found : m_entries[scenes[i].id];
        const Match match = known ? compare(entry.elements, entry.whole, elements, start, end) : Match::Changed;
        if (match == Match::Changed) {
            const Weighed weighed = m_measure(elements, start, end);
            const qsizetype read = std::clamp<qsizetype>(weighed.read, 0, end - start);
            entry.weight = weighed.weight;
            entry.whole = read == end - start;
            // Keep the current elements, so that the next comparison finds their storage shared.
            entry.elements = elements.mid(start, read);
            ++m_lastMeasuredCount;
        } else if (match == Match::SameText) {
            entry.elements = elements.mid(start, entry.elements.size());
        }
        entry.generation = m_generation;
        result.append(entry.weight);
    }
    // With the same scenes as last time no entry fell out of use (and the ones skipped above kept theirs).
    if (!sameShape && m_entries.size() > scenes.size())
        m_entries.removeIf([this](const auto& item) { return item.value().generation != m_generation; });
    m_lastElements = elements;
    m_lastScenes = scenes;
    m_lastWeights = result;
    return result;
}
