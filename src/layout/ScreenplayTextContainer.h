#pragma once

#include "layout/ScreenplayPageFlowMode.h"

class QRectF;

// The column that screenplay lines are placed in, 432 points wide, as a vertical stack of page bands:
// page k owns the band from k x stride to k x stride + 648 in container coordinates (y = 0 is the top
// of page 1's first line). No line crosses the bottom of a band, and a paragraph that must start a new
// page starts at the top of the next band unless it already stands at the top of one.
class ScreenplayTextContainer {
public:
    explicit ScreenplayTextContainer(double width = 432);

    double width() const { return m_width; }
    ScreenplayPageFlowMode pageFlowMode() const { return m_pageFlowMode; }
    void setPageFlowMode(ScreenplayPageFlowMode mode) { m_pageFlowMode = mode; }

    // Where a line proposed at `proposed` goes: the same rectangle, moved to the next band's top when it
    // would cross the band's end or must start a page (`beginsForcedPage`, only ever for a paragraph's
    // first line), its height kept within 12 and 648. Without pages the proposal stands.
    QRectF lineFragmentRect(const QRectF& proposed, bool beginsForcedPage) const;

private:
    double m_width;
    ScreenplayPageFlowMode m_pageFlowMode = ScreenplayPageFlowMode::Page;
};
