/*
 * Asks the installed function for the colour if there is one, and otherwise picks a red by how
 * light the widget's window background is.
 */
#include "listen/views/ListenSignificantColor.h"

#include <QPalette>
#include <QWidget>

namespace ListenSignificantColor {

namespace {

std::function<QColor(const QWidget&)>& installed()
{
    static std::function<QColor(const QWidget&)> colour;
    return colour;
}

} // namespace

QColor of(const QWidget& widget)
{
    if (installed())
        return installed()(widget);
    // Lightness runs from 0 to 255, so 128 splits it in half.
    const bool dark = widget.palette().color(QPalette::Window).lightness() < 128;
    return dark ? QColor::fromRgbF(1.0f, 0.45f, 0.42f) : QColor::fromRgbF(0.80f, 0.16f, 0.13f);
}

void install(std::function<QColor(const QWidget&)> significant)
{
    installed() = std::move(significant);
}

} // namespace ListenSignificantColor
