/*
 * Fits an image frame to the page, settling width and height before the centre, whose limits
 * depend on them.
 */
#include "model/NativeTitlePageImageLayout.h"

#include <cmath>

NativeTitlePageImageLayout NativeTitlePageImageLayout::clampedToPage() const
{
    constexpr double pageWidth = 612;
    constexpr double pageHeight = 792;
    NativeTitlePageImageLayout r = *this;
    // Every comparison with NaN is false, so the range checks below would let one through.
    if (!std::isfinite(r.width))
        r.width = 216;
    if (r.width <= 72)
        r.width = 72;
    if (r.width > pageWidth)
        r.width = pageWidth;
    if (!std::isfinite(r.height))
        r.height = 96;
    if (r.height <= 36)
        r.height = 36;
    if (r.height > pageHeight)
        r.height = pageHeight;
    if (!std::isfinite(r.x))
        r.x = 306;
    // A width of 216 keeps x within 108 to 504.
    if (r.x <= r.width / 2)
        r.x = r.width / 2;
    if (pageWidth - r.width / 2 < r.x)
        r.x = pageWidth - r.width / 2;
    if (!std::isfinite(r.y))
        r.y = 86;
    if (r.y <= r.height / 2)
        r.y = r.height / 2;
    if (pageHeight - r.height / 2 < r.y)
        r.y = pageHeight - r.height / 2;
    return r;
}
