/*
 * Derives fonts and colours on request from the application font and a widget's current palette,
 * and keeps nothing between calls. The secondary, quaternary and separator colours are the text
 * colour at lower opacity, so they follow a light or dark palette by themselves. makeBar() copies
 * its colour into the new bar, so a later palette change in the source widget does not reach that
 * bar.
 */
#include "navigator/InspectorStyle.h"

#include <QApplication>
#include <QWidget>

namespace InspectorStyle {

namespace {

QColor withAlpha(QColor color, float alpha)
{
    color.setAlphaF(alpha);
    return color;
}

} // namespace

QFont font(TextStyle style, QFont::Weight weight)
{
    QFont font = QApplication::font();
    // A font sized in pixels reports -1 points, so 10 stands in. With a base of 13, callout is 12,
    // subheadline 11 and caption 10.
    const qreal base = font.pointSizeF() > 0 ? font.pointSizeF() : 10;
    switch (style) {
    case TextStyle::body:
        break;
    case TextStyle::callout:
        font.setPointSizeF(base * 12 / 13);
        break;
    case TextStyle::subheadline:
        font.setPointSizeF(base * 11 / 13);
        break;
    case TextStyle::caption:
        font.setPointSizeF(base * 10 / 13);
        break;
    }
    font.setWeight(weight);
    return font;
}

QColor primary(const QWidget& widget)
{
    return widget.palette().color(QPalette::WindowText);
}

QColor secondary(const QWidget& widget)
{
    return withAlpha(primary(widget), 0.6f);
}

QColor quaternary(const QWidget& widget)
{
    return withAlpha(primary(widget), 0.12f);
}

QColor accent(const QWidget& widget)
{
    return widget.palette().color(QPalette::Highlight);
}

QColor separator(const QWidget& widget)
{
    return withAlpha(primary(widget), 0.15f);
}

QColor controlBackground(const QWidget& widget)
{
    return widget.palette().color(QPalette::Base);
}

QColor windowBackground(const QWidget& widget)
{
    return widget.palette().color(QPalette::Window);
}

QColor barMaterial(const QWidget& widget)
{
    return withAlpha(widget.palette().color(QPalette::Button), 0.92f);
}

QWidget* makeBar(const QWidget& styleFrom, QWidget* parent)
{
    auto* bar = new QWidget(parent);
    // Without this a plain child widget would not fill itself with the Window colour set below.
    bar->setAutoFillBackground(true);
    QPalette palette = bar->palette();
    palette.setColor(QPalette::Window, barMaterial(styleFrom));
    bar->setPalette(palette);
    return bar;
}

} // namespace InspectorStyle
