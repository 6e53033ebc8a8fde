#pragma once

#include <optional>

// The arithmetic of the side panel's draggable edge: every change of a drag is the width at the drag's
// start minus the drag's total horizontal travel (dragging left widens the panel), kept within the
// allowed widths, so that the width never passes a bound during the drag and never drifts from steps.
class SidePanelResize {
public:
    SidePanelResize(double minimum, double maximum)
        : m_minimum(minimum)
        , m_maximum(maximum)
    {}

    // A change of the drag: the width to write, given the width now and the travel since the drag began.
    double dragChanged(double currentWidth, double translation);
    // The drag ended: the next one starts from the width of that moment.
    void dragEnded() { m_startWidth.reset(); }

    std::optional<double> startWidth() const { return m_startWidth; }

private:
    double m_minimum;
    double m_maximum;
    std::optional<double> m_startWidth;
};
