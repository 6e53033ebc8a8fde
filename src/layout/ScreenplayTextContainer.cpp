/*
 * Keeps a proposed line where it is or moves it to the top of the next page band, using only the
 * proposal and the page flow mode.
 */
#include "layout/ScreenplayTextContainer.h"

#include <QRectF>

#include <algorithm>
#include <cmath>

ScreenplayTextContainer::ScreenplayTextContainer(double width)
    : m_width(width)
{}

QRectF ScreenplayTextContainer::lineFragmentRect(const QRectF& proposed, bool beginsForcedPage) const
{
    using namespace ScreenplayPageGeometry;
    if (m_pageFlowMode == ScreenplayPageFlowMode::Speed)
        return proposed;
    const double s = stride(m_pageFlowMode);
    const double page = std::max(std::floor(proposed.top() / s), 0.0);
    const double offset = proposed.top() - page * s;
    const double height = std::clamp(proposed.height(), 12.0, textBandHeight);
    // A 12-point line at offset 636 ends at 648 and stays; at 640 it moves.
    const bool moves =
        (beginsForcedPage && offset > 0.001) || offset >= textBandHeight || offset + height > textBandHeight + 0.001;
    const double y = moves ? (page + 1) * s : proposed.top();
    return QRectF(proposed.left(), y, proposed.width(), height);
}
