/*
 * Keeps the zoom percentage inside its range on each change and formats it for display.
 */
#include "layout/TitlePageZoom.h"

#include <algorithm>
#include <cmath>

void TitlePageZoom::set(double value)
{
    // NaN would pass through the clamp, so it is ignored.
    if (std::isfinite(value))
        m_value = std::clamp(value, minimum, maximum);
}

void TitlePageZoom::zoomOut()
{
    // From 80 this stops at 75, not 70.
    m_value = std::max(m_value - 10, minimum);
}

void TitlePageZoom::zoomIn()
{
    m_value = std::min(m_value + 10, maximum);
}

QString TitlePageZoom::text() const
{
    return QString::number(qint64(std::trunc(m_value))) + u'%';
}
