#include "board/BeatBoardPalette.h"

using namespace Qt::StringLiterals;

namespace BeatBoardPalette {

namespace {
QColor white(double opacity)
{
    QColor color(Qt::white);
    color.setAlphaF(float(opacity));
    return color;
}
} // namespace

QColor canvas()
{
    return QColor(22, 23, 22);
}
QColor minorGrid()
{
    return white(0.055);
}
QColor majorGrid()
{
    return white(0.09);
}
QColor neutralCard()
{
    return QColor(35, 35, 34);
}
QColor cardBorder()
{
    return white(0.13);
}

QColor surface(BeatCardColor color)
{
    switch (color) {
    case BeatCardColor::Yellow:
        return QColor(234, 214, 109);
    case BeatCardColor::Green:
        return QColor(139, 204, 105);
    case BeatCardColor::Blue:
        return QColor(103, 173, 234);
    case BeatCardColor::Purple:
        return QColor(169, 135, 221);
    case BeatCardColor::White:
    case BeatCardColor::Other:
        break;
    }
    return neutralCard();
}

QColor text(BeatCardColor color)
{
    // A colour outside the five draws on the neutral surface, as white does: it takes the light text too.
    if (surface(color) == neutralCard())
        return white(0.94);
    QColor black(Qt::black);
    black.setAlphaF(0.82f);
    return black;
}

} // namespace BeatBoardPalette
