#pragma once

#include <QColor>

#include <functional>

class QWidget;

// The colour of playback errors: the analysis palette's "significant" colour once the analysis area
// installs it, else a red of the same role for light and dark appearances.
namespace ListenSignificantColor {

QColor of(const QWidget& widget);
// The analysis area's palette colour.
void install(std::function<QColor(const QWidget&)> significant);

} // namespace ListenSignificantColor
