#pragma once

#include <QList>
#include <QRectF>

#include <optional>

class ScreenplayTextView;

// Where characters of a screenplay text view stand, in its viewport's coordinates: the view draws its
// laid-out lines, moved by its text container origin and scaled by its zoom. A paragraph whose layout
// is not made yet has no place.
namespace NativeTextGeometry {

// One rectangle per line fragment that characters [from, to) touch, each the fragment's band from
// the first to the last touched character; none when a touched paragraph is not laid out.
std::optional<QList<QRectF>> fragments(const ScreenplayTextView& view, qsizetype from, qsizetype to);
// The union of what `fragments` gives, or none.
std::optional<QRectF> bounds(const ScreenplayTextView& view, qsizetype from, qsizetype to);
// The text container's origin and width in viewport coordinates.
QPointF origin(const ScreenplayTextView& view);
double containerWidth(const ScreenplayTextView& view);

} // namespace NativeTextGeometry
