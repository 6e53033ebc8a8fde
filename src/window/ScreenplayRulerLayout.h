#pragma once

#include "editor/ScreenplayEditorSession.h"

#include <optional>

// The arithmetic of the ruler bar, apart from its widget: where the page strip, the ticks and the three
// handles sit for a ruler width and the editor's page scale and origin, and the geometry a handle drag
// gives. Distances are in view points; geometry values in inches from the page's 1.5-inch left margin.
namespace ScreenplayRulerLayout {

inline constexpr double pageWidthAtScale1 = 612;
inline constexpr double inchAtScale1 = 72;
inline constexpr double leftMarginInches = 1.5;
inline constexpr double smallestPageInset = 12;
inline constexpr int tickCount = 69; // eighths of an inch, 0 to 8.5
inline constexpr double handleWidth = 8;
inline constexpr double handleHeight = 7;
inline constexpr double handleHitOutset = 7;

enum class Handle {
    FirstLine,
    Left,
    Right
};

// Where the page lies on a ruler of `rulerWidth`.
struct Placement {
    double pageLeft = 0;
    double pageWidth = pageWidthAtScale1;
    double inch = inchAtScale1;

    friend bool operator==(const Placement&, const Placement&) = default;
};

// The page at `scale`, starting at `pageOriginX` when the editor reports one, else centred on the ruler
// but at least 12 points from its left end.
Placement placement(double rulerWidth, double scale, std::optional<double> pageOriginX);

// The x of a handle's point for `geometry`.
double handleX(Handle handle, const Placement& placement, const ScreenplayRulerGeometry& geometry);

// Tick i (0…68) lies at pageLeft + inch × i / 8 and is 7 points long on whole inches, 5 on half inches
// and 3 on the other eighths.
double tickX(int index, const Placement& placement);
double tickLength(int index);

// The geometry a drag of `handle` to `x` gives, from the geometry shown when the drag moved last
// (`current`). The location is first kept within the ruler; the paragraph indent keeps the right end
// where it was while the width allows; every value is kept to its range and to quarter inches.
ScreenplayRulerGeometry dragged(Handle handle, double x, double rulerWidth, const Placement& placement,
                                const ScreenplayRulerGeometry& current);

} // namespace ScreenplayRulerLayout
