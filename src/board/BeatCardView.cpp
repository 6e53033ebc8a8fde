#include "board/BeatCardView.h"

#include "board/BeatBoardPalette.h"
#include "board/BeatCardFace.h"
#include "board/NativeBeatBoardMetrics.h"

#include <QPainter>

using namespace Qt::StringLiterals;

namespace BeatCardView {

QString accessibleLabel(const NativeBeatCard& card, bool editing)
{
    return (editing ? u"Editing "_s : QString()) + card.typeLabel() + u": "_s + card.title;
}

const QStringList& colorNames()
{
    static const QStringList names{u"white"_s, u"yellow"_s, u"green"_s, u"blue"_s, u"purple"_s};
    return names;
}

QString colorTitle(const QString& colorName)
{
    return colorName.isEmpty() ? colorName : colorName.left(1).toUpper() + colorName.mid(1);
}

QString colorSymbol(const QString& colorName, const QString& cardColor)
{
    return colorName == cardColor ? u"checkmark.circle.fill"_s : u"circle.fill"_s;
}

void paint(QPainter& painter, const NativeBeatCard& card, bool selected, bool editing, const QColor& accent)
{
    const QRectF box(0, 0, NativeBeatBoardMetrics::cardWidth, NativeBeatBoardMetrics::cardHeight);
    painter.setRenderHint(QPainter::Antialiasing);
    // A soft shadow: a few widening translucent outlines below the card, heavier when selected.
    const double opacity = selected ? 0.34 : 0.22;
    const double radius = selected ? 5 : 2;
    const QPointF offset(0, selected ? 2 : 1);
    painter.setPen(Qt::NoPen);
    for (int ring = int(radius); ring >= 1; --ring) {
        QColor shade(Qt::black);
        shade.setAlphaF(float(opacity / radius));
        painter.setBrush(shade);
        painter.drawRoundedRect(box.translated(offset).adjusted(-ring, -ring, ring, ring), 2 + ring, 2 + ring);
    }
    painter.setBrush(BeatBoardPalette::surface(card.colorName));
    painter.drawRoundedRect(box, 2, 2);
    if (!editing)
        BeatCardFace::paint(painter, card);
    painter.setBrush(Qt::NoBrush);
    if (selected)
        painter.setPen(QPen(accent, 2));
    else
        painter.setPen(QPen(BeatBoardPalette::cardBorder(), 0.75));
    painter.drawRoundedRect(box, 2, 2);
}

} // namespace BeatCardView
