/*
 * Picks the light or dark 0xRRGGBB value and unpacks it: 0x8C322A gives red 140, green 50, blue
 * 42.
 */
#include "analysis/panel/AnalysisPalette.h"

#include "layout/ScreenplayFormatting.h"

namespace AnalysisPalette {

QColor Adaptive::resolved(const QPalette& palette) const
{
    const quint32 rgb = (ScreenplayFormatting::isDark(palette) ? dark : light) & 0xFFFFFF;
    return QColor::fromRgb((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

} // namespace AnalysisPalette
