#pragma once

#include <QColor>
#include <QFont>

class QWidget;

// The few roles the navigator, the side panel and the inspector components draw with: foreground levels
// taken from the palette's text colour, the system text styles by name, and the panel colours.
namespace InspectorStyle {

enum class TextStyle {
    body,
    callout,
    subheadline,
    caption
};

QFont font(TextStyle style, QFont::Weight weight = QFont::Normal);

QColor primary(const QWidget& widget);
QColor secondary(const QWidget& widget);
QColor quaternary(const QWidget& widget);
QColor accent(const QWidget& widget);
QColor separator(const QWidget& widget);
QColor controlBackground(const QWidget& widget);
QColor windowBackground(const QWidget& widget);
// The translucent bar behind toolbars and tab bars.
QColor barMaterial(const QWidget& widget);
// A bar filled with the bar material of `styleFrom`, as panes put above their content.
QWidget* makeBar(const QWidget& styleFrom, QWidget* parent);

} // namespace InspectorStyle
