#pragma once

#include "model/BeatCardColor.h"

#include <QColor>

// The board's fixed colours: they keep their values in light and dark appearance alike.
namespace BeatBoardPalette {

QColor canvas();
QColor minorGrid();
QColor majorGrid();
QColor neutralCard();
QColor cardBorder();
// Yellow, green, blue and purple have their own surfaces; white and a stored colour outside the five are
// neutral.
QColor surface(BeatCardColor color);
// Light text on the neutral surface, dark text on the four coloured ones.
QColor text(BeatCardColor color);

} // namespace BeatBoardPalette
