/*
 * Converts between board coordinates and canvas points and sizes the canvas around the cards. The
 * functions keep no state: the caller passes in the scale, and snappedFromCanvas() and
 * snappedAfterDrag() divide by it before handing each coordinate to snapped().
 */
#include "board/NativeBeatBoardMetrics.h"

#include <algorithm>
#include <cmath>

namespace NativeBeatBoardMetrics {

double scale(double zoom)
{
    // NaN < 50 is false, so without its own test a NaN would pass through std::min and come out as
    // the scale.
    if (std::isnan(zoom) || zoom < 50)
        return 0.5;
    return std::min(zoom, 200.0) / 100;
}

QSizeF canvasSize(const QSizeF& viewport, const QList<NativeBeatCard>& cards, double scale)
{
    double maxX = 0, maxY = 0;
    if (!cards.isEmpty()) {
        maxX = cards.front().x;
        maxY = cards.front().y;
        for (const NativeBeatCard& card : cards) {
            maxX = std::max(maxX, card.x);
            maxY = std::max(maxY, card.y);
        }
    }
    const double width = scale * std::max(maxX + cardWidth + margin, minimumWidth);
    const double height = scale * std::max(maxY + cardHeight + margin, minimumHeight);
    return QSizeF(std::max(viewport.width(), width), std::max(viewport.height(), height));
}

double snapped(double boardCoordinate)
{
    // std::round rounds halves away from zero.
    const double lattice = 2 * std::round(boardCoordinate / 2);
    // std::max would hand a NaN back, so it is caught first. 85 gives 2 * round(42.5) = 86; 7
    // gives 8 and is raised to 12.
    return std::isnan(lattice) ? 12 : std::max(lattice, 12.0);
}

QPointF snappedFromCanvas(const QPointF& canvasPoint, double scale)
{
    return QPointF(snapped(canvasPoint.x() / scale), snapped(canvasPoint.y() / scale));
}

QPointF snappedAfterDrag(double x, double y, const QPointF& translation, double scale)
{
    // The floor keeps a scale of 0 from dividing by zero. At 0.5 a drag of 10 canvas points moves
    // the card by 20.
    const double s = std::max(scale, 0.01);
    return QPointF(snapped(x + translation.x() / s), snapped(y + translation.y() / s));
}

} // namespace NativeBeatBoardMetrics
