/*
 * Turns scene weights and heading positions into chip widths and element ranges. Both functions
 * are pure and give one entry per input entry, in input order, so their results can be matched by
 * index.
 */
#include "window/SceneOutlineStripMetrics.h"

#include <algorithm>
#include <numeric>

namespace SceneOutlineStripMetrics {

QList<double> fittedSceneWidths(const QList<double>& weights, double zoom, double viewportWidth)
{
    QList<double> widths;
    widths.reserve(weights.size());
    for (double weight : weights)
        widths.append(weight * zoom);
    const double total = std::accumulate(widths.cbegin(), widths.cend(), 0.0);
    // A row already as wide as the lane keeps its scaled widths and overflows; a zero total would
    // divide by zero below. Weights 10 and 30 at zoom 1 in a lane of 100 total 40, so the factor
    // 2.5 gives 25 and 75.
    if (widths.isEmpty() || total <= 0 || total >= viewportWidth)
        return widths;
    const double factor = viewportWidth / total;
    for (double& width : widths)
        width *= factor;
    widths.last() += viewportWidth - std::accumulate(widths.cbegin(), widths.cend(), 0.0);
    return widths;
}

QList<std::pair<qsizetype, qsizetype>> sceneRanges(const QList<qsizetype>& headingIndices, qsizetype elementCount)
{
    QList<std::pair<qsizetype, qsizetype>> ranges;
    ranges.reserve(headingIndices.size());
    const qsizetype count = std::max<qsizetype>(elementCount, 0);
    for (qsizetype i = 0; i < headingIndices.size(); ++i) {
        const qsizetype next = i + 1 < headingIndices.size() ? headingIndices[i + 1] : count;
        const qsizetype start = std::clamp<qsizetype>(headingIndices[i], 0, count);
        // Headings 0, 5, 12 with 8 elements give (0, 5), (5, 8) and (8, 8).
        ranges.append({start, std::clamp<qsizetype>(next, start, count)});
    }
    return ranges;
}

} // namespace SceneOutlineStripMetrics
