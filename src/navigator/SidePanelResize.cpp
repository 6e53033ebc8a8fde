/*
 * Computes the width for each change of a drag; a non-finite travel counts as zero, a non-finite
 * result as the minimum.
 */
#include "navigator/SidePanelResize.h"

#include <algorithm>
#include <cmath>

double SidePanelResize::dragChanged(double currentWidth, double translation)
{
    if (!m_startWidth)
        m_startWidth = currentWidth;
    const double wanted = *m_startWidth - (std::isfinite(translation) ? translation : 0.0);
    return std::clamp(std::isfinite(wanted) ? wanted : m_minimum, m_minimum, m_maximum);
}
