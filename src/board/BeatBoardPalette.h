#pragma once

#include <QColor>
#include <QString>

// The board's fixed colours: they keep their values in light and dark appearance alike.
namespace BeatBoardPalette {

QColor canvas();
QColor minorGrid();
QColor majorGrid();
QColor neutralCard();
QColor cardBorder();
// "yellow", "green", "blue", "purple" have their own surfaces; every other name is neutral.
QColor surface(const QString& colorName);
// Light text on the neutral surface ("white" and names outside the five), dark text on the four coloured ones.
QColor text(const QString& colorName);

} // namespace BeatBoardPalette
