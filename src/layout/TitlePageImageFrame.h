#pragma once

#include "model/NativeTitlePageImageLayout.h"

#include <QPointF>

// The frame of the title-page image while the writer moves or resizes it: a move shifts the centre, a
// resize changes the size from the fixed top-left corner; both stay on the page.
namespace TitlePageImageFrame {

// A press on the image that moves less than this is a click; on the resize handle, less than the other.
inline constexpr double moveThreshold = 2;
inline constexpr double resizeThreshold = 1;
// The resize handle's diameter and the extra hit area around it, in points.
inline constexpr double handleDiameter = 12;
inline constexpr double handleSlop = 8;

NativeTitlePageImageLayout moved(const NativeTitlePageImageLayout& layout, QPointF translation);
NativeTitlePageImageLayout resized(const NativeTitlePageImageLayout& layout, QPointF translation);

// Whether a drag of `translation` has gone far enough to count, for the given threshold.
bool passes(QPointF translation, double threshold);

} // namespace TitlePageImageFrame
