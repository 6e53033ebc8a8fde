/*
 * A 16 ms timer asks for repaints and paintEvent() works the angle out from the clock, so no angle
 * is stored and a late tick causes no drift.
 */
#include "listen/views/ListenSpinner.h"

#include <QDateTime>
#include <QPainter>
#include <QTimer>

ListenSpinner::ListenSpinner(QColor color, QWidget* parent)
    : QWidget(parent)
    , m_color(color)
    , m_timer(new QTimer(this))
{
    setFixedSize(18, 18);
    setAccessibleName(QStringLiteral("Loading"));
    m_timer->setInterval(16);
    connect(m_timer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    m_timer->start();
}

void ListenSpinner::paintEvent(QPaintEvent*)
{
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    const double fraction = double(ms % 1000) / 1000.0;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(m_color, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    painter.setPen(pen);
    // Half the 2.5 wide pen, 1.25, falls outside the outline, so the 1.5 inset keeps the stroke
    // from being clipped.
    const QRectF box = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    // Clockwise from 10 % to 80 % of the outline, turned by the second's fraction.
    const int start = int((90 - 36 - 360 * fraction) * 16);
    // drawArc() counts in sixteenths of a degree and a negative span runs clockwise; 252 degrees
    // is 70 % of 360. At a quarter second the start is 54 - 90 = -36 degrees.
    painter.drawArc(box, start, int(-252 * 16));
}
