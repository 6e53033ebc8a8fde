#include "board/BeatBoardGrid.h"

#include "board/BeatBoardPalette.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace {

// Lines from 0 to ceil(extent / step), both ends included. An extent that is not finite or is negative
// gives the one line at the origin.
qint64 lastLine(double extent, double step)
{
    if (!std::isfinite(extent) || extent <= 0)
        return 0;
    return qint64(std::ceil(extent / step));
}

QList<BeatBoardGrid::Line> lines(double extent, double step)
{
    QList<BeatBoardGrid::Line> result;
    const qint64 last = lastLine(extent, step);
    result.reserve(last + 1);
    for (qint64 i = 0; i <= last; ++i)
        result.append({double(i) * step, i % 5 == 0});
    return result;
}

} // namespace

double BeatBoardGrid::step() const
{
    return std::isfinite(spacing) ? std::max(spacing, 12.0) : 12.0;
}

QList<BeatBoardGrid::Line> BeatBoardGrid::verticalLines(double width) const { return lines(width, step()); }
QList<BeatBoardGrid::Line> BeatBoardGrid::horizontalLines(double height) const { return lines(height, step()); }

void BeatBoardGrid::paint(QPainter& painter, double width, double height, const QRectF& exposed) const
{
    painter.fillRect(QRectF(0, 0, width, height).intersected(exposed), BeatBoardPalette::canvas());
    const double s = step();
    QPen minor(BeatBoardPalette::minorGrid(), 0.5);
    QPen major(BeatBoardPalette::majorGrid(), 0.75);
    // Only the lines that cross the exposed rectangle: a scroll step repaints a strip, not the canvas.
    const qint64 lastColumn = lastLine(width, s), lastRow = lastLine(height, s);
    const qint64 firstI = std::clamp<qint64>(qint64(std::floor((exposed.left() - 1) / s)), 0, lastColumn);
    const qint64 lastI = std::clamp<qint64>(qint64(std::ceil((exposed.right() + 1) / s)), 0, lastColumn);
    const qint64 firstJ = std::clamp<qint64>(qint64(std::floor((exposed.top() - 1) / s)), 0, lastRow);
    const qint64 lastJ = std::clamp<qint64>(qint64(std::ceil((exposed.bottom() + 1) / s)), 0, lastRow);
    for (qint64 i = firstI; i <= lastI; ++i) {
        painter.setPen(i % 5 == 0 ? major : minor);
        painter.drawLine(QLineF(double(i) * s, 0, double(i) * s, height));
    }
    for (qint64 j = firstJ; j <= lastJ; ++j) {
        painter.setPen(j % 5 == 0 ? major : minor);
        painter.drawLine(QLineF(0, double(j) * s, width, double(j) * s));
    }
}
