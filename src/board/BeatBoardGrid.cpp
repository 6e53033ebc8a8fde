#include "board/BeatBoardGrid.h"

#include "board/BeatBoardPalette.h"

#include <QImage>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <cstring>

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

QList<BeatBoardGrid::Line> BeatBoardGrid::verticalLines(double width) const
{
    return lines(width, step());
}
QList<BeatBoardGrid::Line> BeatBoardGrid::horizontalLines(double height) const
{
    return lines(height, step());
}

void BeatBoardGrid::paint(QPainter& painter, double width, double height, const QRectF& exposed) const
{
    const double s = step();
    const QPen minor(BeatBoardPalette::minorGrid(), 0.5);
    const QPen major(BeatBoardPalette::majorGrid(), 0.75);
    // Only the lines that cross the exposed rectangle: a scroll step repaints a strip, not the canvas.
    const qint64 lastColumn = lastLine(width, s), lastRow = lastLine(height, s);
    const qint64 firstI = std::clamp<qint64>(qint64(std::floor((exposed.left() - 1) / s)), 0, lastColumn);
    const qint64 lastI = std::clamp<qint64>(qint64(std::ceil((exposed.right() + 1) / s)), 0, lastColumn);
    const qint64 firstJ = std::clamp<qint64>(qint64(std::floor((exposed.top() - 1) / s)), 0, lastRow);
    const qint64 lastJ = std::clamp<qint64>(qint64(std::ceil((exposed.bottom() + 1) / s)), 0, lastRow);
    const QRect area = QRectF(0, 0, width, height).intersected(exposed).toAlignedRect();
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QSize pixels = (QSizeF(area.size()) * ratio).toSize();
    if (pixels.isEmpty()) {
        painter.fillRect(QRectF(0, 0, width, height).intersected(exposed), BeatBoardPalette::canvas());
        for (qint64 i = firstI; i <= lastI; ++i) {
            painter.setPen(i % 5 == 0 ? major : minor);
            painter.drawLine(QLineF(double(i) * s, 0, double(i) * s, height));
        }
        for (qint64 j = firstJ; j <= lastJ; ++j) {
            painter.setPen(j % 5 == 0 ? major : minor);
            painter.drawLine(QLineF(0, double(j) * s, width, double(j) * s));
        }
        return;
    }
    // A grid line stroked across the whole area costs the painter one small span per pixel it crosses,
    // which made a full repaint at small zooms (many lines) take several frames. Every line looks the same
    // all along its length, so each direction is stroked once across a strip a few pixels deep: the
    // vertical lines' strip is copied down the area, and each row the horizontal lines' strip covers is
    // filled across the area with that row's colour, which blends as the stroke did.
    constexpr int depth = 4;
    QImage columns(pixels.width(), depth, QImage::Format_RGB32);
    columns.setDevicePixelRatio(ratio);
    columns.fill(BeatBoardPalette::canvas());
    QImage rows(depth, pixels.height(), QImage::Format_ARGB32_Premultiplied);
    rows.setDevicePixelRatio(ratio);
    rows.fill(Qt::transparent);
    {
        QPainter strip(&columns);
        strip.setRenderHints(painter.renderHints());
        strip.translate(-area.left(), 0);
        for (qint64 i = firstI; i <= lastI; ++i) {
            strip.setPen(i % 5 == 0 ? major : minor);
            strip.drawLine(QLineF(double(i) * s, -depth, double(i) * s, 2 * depth));
        }
    }
    {
        QPainter strip(&rows);
        strip.setRenderHints(painter.renderHints());
        strip.translate(0, -area.top());
        for (qint64 j = firstJ; j <= lastJ; ++j) {
            strip.setPen(j % 5 == 0 ? major : minor);
            strip.drawLine(QLineF(-depth, double(j) * s, 2 * depth, double(j) * s));
        }
    }
    QImage ground(pixels, QImage::Format_RGB32);
    ground.setDevicePixelRatio(ratio);
    const uchar* line = columns.constScanLine(depth / 2);
    for (int y = 0; y < pixels.height(); ++y)
        std::memcpy(ground.scanLine(y), line, size_t(pixels.width()) * 4);
    painter.drawImage(QPointF(area.topLeft()), ground);
    // Runs of rows of one colour, filled at once, in device pixels.
    for (int y = 0; y < pixels.height();) {
        const QRgb colour = reinterpret_cast<const QRgb*>(rows.constScanLine(y))[depth / 2];
        int end = y + 1;
        while (end < pixels.height() && reinterpret_cast<const QRgb*>(rows.constScanLine(end))[depth / 2] == colour)
            ++end;
        if (qAlpha(colour) != 0)
            painter.fillRect(QRectF(area.left(), area.top() + y / ratio, area.width(), (end - y) / ratio),
                             QColor::fromRgba(qUnpremultiply(colour)));
        y = end;
    }
}
