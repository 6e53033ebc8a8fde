/*
 * Adds up the segments' units once, then paints them from left to right inside a clipping capsule,
 * each as wide as its part of the total.
 */
#include "shared_authorship_views/NativeShareBar.h"

#include <QPainter>
#include <QPainterPath>

NativeShareBar::NativeShareBar(QList<Segment> segments, QWidget* parent)
    : QWidget(parent)
    , m_segments(std::move(segments))
{
    for (const Segment& s : m_segments)
        m_total += s.units;
    setFixedHeight(barHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QList<double> NativeShareBar::widths(double width) const
{
    QList<double> out;
    // Units of 3 and 1 in a width of 120 give 90 and 30. A total of 0 gives zero widths instead of
    // a division by zero.
    for (const Segment& s : m_segments)
        out.append(m_total > 0 ? width * double(s.units) / double(m_total) : 0.0);
    return out;
}

void NativeShareBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath capsule;
    capsule.addRoundedRect(QRectF(rect()), barHeight / 2.0, barHeight / 2.0);
    painter.setClipPath(capsule);
    double x = 0;
    const QList<double> w = widths(width());
    for (qsizetype i = 0; i < m_segments.size(); ++i) {
        // Adding unrounded widths lets each segment start exactly where the one before it ended.
        painter.fillRect(QRectF(x, 0, w[i], height()), m_segments[i].color);
        x += w[i];
    }
}
