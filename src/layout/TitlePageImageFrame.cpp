/*
 * Works out the image's frame during a drag: each change is made on a copy of the given layout and
 * clamped to the page.
 */
#include "layout/TitlePageImageFrame.h"

#include <algorithm>
#include <cmath>

namespace TitlePageImageFrame {

NativeTitlePageImageLayout moved(const NativeTitlePageImageLayout& layout, QPointF translation)
{
    NativeTitlePageImageLayout result = layout;
    result.x += translation.x();
    result.y += translation.y();
    return result.clampedToPage();
}

NativeTitlePageImageLayout resized(const NativeTitlePageImageLayout& layout, QPointF translation)
{
    NativeTitlePageImageLayout result = layout;
    result.width = std::clamp(layout.width + translation.x(), 72.0, 612.0);
    result.height = std::clamp(layout.height + translation.y(), 36.0, 792.0);
    // x is the centre: at x 300 and width 100, widening by 40 gives 300 - 50 + 70 = 320, and the
    // left edge stays at 250.
    result.x = layout.x - layout.width / 2 + result.width / 2;
    result.y = layout.y - layout.height / 2 + result.height / 2;
    return result.clampedToPage();
}

bool passes(QPointF translation, double threshold)
{
    return std::hypot(translation.x(), translation.y()) >= threshold;
}

} // namespace TitlePageImageFrame
