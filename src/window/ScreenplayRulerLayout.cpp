/*
 * Converts between ruler inches and view positions, and turns a handle drag into new geometry. The
 * placement has to be worked out first, since handleX, tickX and dragged all read its left edge
 * and inch size. A drag runs handleX backwards, so both must count from the same left margin.
 */
#include "window/ScreenplayRulerLayout.h"

#include <algorithm>

namespace ScreenplayRulerLayout {

Placement placement(double rulerWidth, double scale, std::optional<double> pageOriginX)
{
    Placement result;
    result.pageWidth = pageWidthAtScale1 * scale;
    result.inch = inchAtScale1 * scale;
    // At scale 1 a ruler of 700 gives (700 - 612) / 2 = 44; one of 600 gives -6, so the inset of
    // 12 wins.
    result.pageLeft = pageOriginX ? *pageOriginX : std::max((rulerWidth - result.pageWidth) / 2, smallestPageInset);
    return result;
}

double handleX(Handle handle, const Placement& placement, const ScreenplayRulerGeometry& geometry)
{
    double inches = leftMarginInches + geometry.indentLeft;
    switch (handle) {
    case Handle::FirstLine:
        inches += geometry.firstLineIndent;
        break;
    case Handle::Left:
        break;
    case Handle::Right:
        inches += geometry.elementWidth;
        break;
    }
    return placement.pageLeft + inches * placement.inch;
}

double tickX(int index, const Placement& placement)
{
    return placement.pageLeft + placement.inch * index / 8;
}

double tickLength(int index)
{
    if (index % 8 == 0)
        return 7;
    return index % 4 == 0 ? 5 : 3;
}

ScreenplayRulerGeometry dragged(Handle handle, double x, double rulerWidth, const Placement& placement,
                                const ScreenplayRulerGeometry& current)
{
    // Written as a negation so that a NaN inch is turned away along with zero and negative ones,
    // before the division below.
    if (!(placement.inch > 0))
        return current;
    const double limited = std::clamp(x, 0.0, std::max(rulerWidth, 0.0));
    const double position = (limited - placement.pageLeft) / placement.inch - leftMarginInches;
    const double l0 = current.indentLeft;
    const double w0 = current.elementWidth;
    const double f0 = current.firstLineIndent;
    // The shared normalisation quantises and limits the three values in the same order as a drag does:
    // the indent first, then the width within what the indent leaves, then the first line within the width.
    switch (handle) {
    case Handle::FirstLine:
        return ScreenplayRulerGeometry::normalized(l0, w0, position - l0);
    case Handle::Left:
        // The width gives up what the indent gains: indent 1 and width 4 dragged to 1.5 ask for
        // width 3.5, so the right end stays at 5.
        return ScreenplayRulerGeometry::normalized(position, l0 + w0 - position, f0);
    case Handle::Right:
        return ScreenplayRulerGeometry::normalized(l0, position - l0, f0);
    }
    return current;
}

} // namespace ScreenplayRulerLayout
