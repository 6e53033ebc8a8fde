#pragma once

#include <QList>

#include <utility>

// The arithmetic of the scene outline strip's lane.
namespace SceneOutlineStripMetrics {

// One chip width per scene weight: the weights scaled by `zoom`; when their total is positive and below
// the lane's width they are stretched in proportion so that they fill the lane exactly (the last width
// takes what rounding leaves). An empty list gives an empty list.
QList<double> fittedSceneWidths(const QList<double>& weights, double zoom, double viewportWidth);

// The element range of each scene, from its heading's index to the next heading's (or to the end),
// each kept within an element list of `elementCount`. The analysis is made some time after an edit and
// can name indices past the end of the current list; such a scene gets an empty range there.
QList<std::pair<qsizetype, qsizetype>> sceneRanges(const QList<qsizetype>& headingIndices, qsizetype elementCount);

} // namespace SceneOutlineStripMetrics
