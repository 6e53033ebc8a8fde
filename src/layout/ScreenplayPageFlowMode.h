#pragma once

// How screenplay text flows: onto pages 816 points apart (a 792-point page and a 24-point gap, the
// editor's page view and print), onto pages that follow with no gap (the normal view), or as one
// unbroken column (the speed view and the beat board).
enum class ScreenplayPageFlowMode {
    Page,
    Normal,
    Speed,
};

namespace ScreenplayPageGeometry {

inline constexpr double pageWidth = 612;
inline constexpr double pageHeight = 792;
inline constexpr double pageGap = 24;
inline constexpr double pageStride = pageHeight + pageGap; // 816
inline constexpr double textLeft = 108;                    // the column's left edge on a page
inline constexpr double textTop = 72;                      // the first line's top on a page
inline constexpr double textBandHeight = 648;              // 54 lines of 12 points

// The distance from one page's text band to the next; 0 for a flow without pages.
constexpr double stride(ScreenplayPageFlowMode mode)
{
    return mode == ScreenplayPageFlowMode::Page ? pageStride : mode == ScreenplayPageFlowMode::Normal ? pageHeight : 0;
}

} // namespace ScreenplayPageGeometry
