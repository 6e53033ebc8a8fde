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

QColor canvas() { return QColor(22, 23, 22); }
QColor minorGrid() { return white(0.055); }
QColor majorGrid() { return white(0.09); }
QColor neutralCard() { return QColor(35, 35, 34); }
QColor cardBorder() { return white(0.13); }

QColor surface(const QString& colorName)
{
    if (colorName == u"yellow"_s)
        return QColor(234, 214, 109);
    if (colorName == u"green"_s)
        return QColor(139, 204, 105);
    if (colorName == u"blue"_s)
        return QColor(103, 173, 234);
    if (colorName == u"purple"_s)
        return QColor(169, 135, 221);
    return neutralCard();
}

QColor text(const QString& colorName)
{
    // A name outside the five draws on the neutral surface, as "white" does: it takes the light text too.
    if (surface(colorName) == neutralCard())
        return white(0.94);
    QColor black(Qt::black);
    black.setAlphaF(0.82f);
    return black;
}

} // namespace BeatBoardPalette
