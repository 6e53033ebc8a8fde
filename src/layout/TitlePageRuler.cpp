/*
 * Lays out the ruler's tick marks as plain numbers and then paints them standing on the ruler's
 * lower edge. The painting asks for a fresh list at each call, so nothing is kept between calls.
 */
#include "layout/TitlePageRuler.h"

#include <QColor>
#include <QFont>
#include <QFontDatabase>
#include <QPainter>
#include <QSizeF>

#include <algorithm>

namespace TitlePageRuler {

QList<Tick> ticks(double width, double scale, std::optional<double> pageLeft)
{
    // At scale 1 a ruler 800 points wide puts the page edge at (800 - 612) / 2 = 94; one 600 wide
    // would give -6 and gets 16.
    const double left = pageLeft.value_or(std::max((width - 612 * scale) / 2, 16.0));
    QList<Tick> result;
    result.reserve(69);
    for (int i = 0; i <= 68; ++i) {
        Tick tick;
        tick.x = left + i * 72 * scale / 8;
        tick.length = i % 8 == 0 ? 10 : i % 4 == 0 ? 7 : 4;
        // Numbers sit on the half-inch ticks: i = 4 carries 1 and i = 60 carries 8. Without the
        // bound, i = 68 would carry 9.
        tick.number = i % 8 == 4 && i < 64 ? i / 8 + 1 : 0;
        result.append(tick);
    }
    return result;
}

void paint(QPainter& painter, const QSizeF& size, double scale, const QColor& color, std::optional<double> pageLeft)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    QColor tickColor = color;
    tickColor.setAlphaF(color.alphaF() * 0.7f);
    painter.setPen(QPen(tickColor, 1));
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(9);
    for (const Tick& tick : ticks(size.width(), scale, pageLeft)) {
        // Set again for each tick, because drawing a number leaves the full-strength colour in the
        // pen.
        painter.setPen(QPen(tickColor, 1));
        painter.drawLine(QPointF(tick.x, size.height() - tick.length), QPointF(tick.x, size.height()));
        if (tick.number) {
            painter.setPen(color);
            painter.setFont(font);
            const QRectF box(tick.x - 10, 7 - 6, 20, 12);
            painter.drawText(box, Qt::AlignCenter, QString::number(tick.number));
        }
    }
    painter.restore();
}

} // namespace TitlePageRuler
