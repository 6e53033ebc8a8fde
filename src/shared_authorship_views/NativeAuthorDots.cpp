/*
 * Draws one filled circle for each colour, in list order, in a widget whose preferred width
 * follows from their number.
 */
#include "shared_authorship_views/NativeAuthorDots.h"

#include <QPainter>

NativeAuthorDots::NativeAuthorDots(QList<QColor> colors, QWidget* parent)
    : QWidget(parent)
    , m_colors(std::move(colors))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(QString());
}

// Each dot after the first adds 6: three need 24 - 4 = 20, and no colours need no width.
QSize NativeAuthorDots::sizeHint() const
{
    const int count = int(m_colors.size());
    return {count == 0 ? 0 : count * diameter - (count - 1) * overlap, diameter};
}

void NativeAuthorDots::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const int top = (height() - diameter) / 2;
    // Later dots cover the edge of earlier ones; three start at 0, 6 and 12.
    for (qsizetype i = 0; i < m_colors.size(); ++i) {
        painter.setBrush(m_colors[i]);
        painter.drawEllipse(QRectF(double(i) * (diameter - overlap), top, diameter, diameter));
    }
}
