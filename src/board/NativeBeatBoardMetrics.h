#pragma once

#include "board/NativeBeatCard.h"

#include <QList>
#include <QPointF>
#include <QSizeF>

// The board's geometry. Board coordinates are points at a zoom of 100 %; canvas points are board
// coordinates times the board scale (0.5 to 2.0).
namespace NativeBeatBoardMetrics {

inline constexpr double cardWidth = 184;
inline constexpr double cardHeight = 78;
inline constexpr double margin = 240;
inline constexpr double minimumWidth = 2400;
inline constexpr double minimumHeight = 1440;

// The scale of a zoom percentage: zoom / 100 within 0.5 … 2.0; below 50 or not a number gives 0.5.
double scale(double zoom);

// The canvas in canvas points: never below 2400 × 1440 board coordinates, 240 beyond the rightmost and
// the lowest card, and never smaller than the viewport.
QSizeF canvasSize(const QSizeF& viewport, const QList<NativeBeatCard>& cards, double scale);

// A board coordinate on the lattice: the nearest even value (halves away from zero), never below 12.
double snapped(double boardCoordinate);
// A canvas point turned into a snapped board position.
QPointF snappedFromCanvas(const QPointF& canvasPoint, double scale);
// Where a card at (x, y) lands after a drag by `translation` canvas points.
QPointF snappedAfterDrag(double x, double y, const QPointF& translation, double scale);

} // namespace NativeBeatBoardMetrics
