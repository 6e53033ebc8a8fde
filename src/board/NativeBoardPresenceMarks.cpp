/*
 * Turns presence entries into marks and paints them over the board. marks() works in board
 * coordinates, looks up cards in the places map and decides whether a pointer carries its own
 * name; a key missing from the map gives no ghost or outline, but the pointer remains. paint()
 * applies the scale, so the same marks can be drawn at another zoom.
 */
#include "board/NativeBoardPresenceMarks.h"

#include "board/NativeBeatBoardMetrics.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

namespace NativeBoardPresenceMarks {

Marks marks(const QList<NativePresenceEntry>& entries, const NativeBoardPlaces& places)
{
    using NativeBeatBoardMetrics::cardHeight;
    using NativeBeatBoardMetrics::cardWidth;
    Marks result;
    for (const NativePresenceEntry& entry : entries) {
        if (entry.view != NativePresence::View::beatBoard || !entry.board)
            continue;
        const NativePresence::Board& b = *entry.board;
        std::optional<NativeBoardPlace> dragged;
        // The place found here supplies the title and proves the card is known; the ghost's
        // position comes from the collaborator's drag.
        if (b.dragging) {
            if (const auto found = places.constFind(b.dragging->cardKey); found != places.cend())
                dragged = *found;
        }
        std::optional<NativeBoardPlace> selected;
        // A card that is both selected and dragged gets no outline, as the ghost already stands
        // for it. This holds even if the dragged key is unknown.
        if (b.selected && (!b.dragging || *b.selected != b.dragging->cardKey)) {
            if (const auto found = places.constFind(*b.selected); found != places.cend())
                selected = *found;
        }
        // The edges count as inside: a card at (84, 90) covers x 84 to 268 and y 90 to 168.
        const bool inside = selected && selected->x <= b.x && b.x <= selected->x + cardWidth && selected->y <= b.y
            && b.y <= selected->y + cardHeight;
        // The pointer gives up its name when a ghost exists or when it rests on the selected card,
        // since the tag there already shows it.
        result.pointers.append({entry.userId, entry.name, entry.color, b.x, b.y, !(dragged || inside)});
        if (dragged)
            result.ghosts.append({entry.userId, entry.name, entry.color, b.dragging->cardKey, b.dragging->x,
                                  b.dragging->y, dragged->title});
        if (selected)
            result.selections.append({entry.userId, entry.name, entry.color, *b.selected, selected->x, selected->y});
    }
    return result;
}

QPolygonF pointerShape(const QRectF& r)
{
    const double w = r.width(), h = r.height();
    // For a 13 × 15 rectangle at the origin the corners are (0, 0), (13, 8.25), (6.5, 9.3) and
    // (3.25, 15); the first point is repeated to close the outline.
    return QPolygonF({r.topLeft(), QPointF(r.right(), r.top() + 0.55 * h),
                      QPointF(r.left() + 0.5 * w, r.top() + 0.62 * h), QPointF(r.left() + 0.25 * w, r.bottom()),
                      r.topLeft()});
}

namespace {

QFont tagFont()
{
    QFont font;
    font.setPixelSize(10);
    font.setWeight(QFont::Medium);
    return font;
}

// The name on a rounded tag in the collaborator's colour, top-left corner at `at`, never cut.
void tag(QPainter& painter, const QString& name, const QColor& color, QPointF at)
{
    const QFont font = tagFont();
    const QFontMetricsF metrics(font);
    // The extra 8 and 2 leave 4 points at either side of the name and 1 above and below it.
    const QRectF box(at, QSizeF(metrics.horizontalAdvance(name) + 8, metrics.height() + 2));
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRoundedRect(box, 3, 3);
    painter.setFont(font);
    // The box was drawn with no pen, and text drawn that way would not appear. drawText() takes
    // the baseline, so the ascent is added to the top.
    painter.setPen(Qt::white);
    painter.drawText(QPointF(box.left() + 4, box.top() + 1 + metrics.ascent()), name);
}

} // namespace

void paint(QPainter& painter, const Marks& marks, double scale)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (const Selection& s : marks.selections) {
        // The outline stands 3 board units outside the card on each side: 184 + 6 = 190 and 78 + 6
        // = 84. The pen width and the tag offset below are not scaled.
        const QRectF outline((s.x - 3) * scale, (s.y - 3) * scale, 190 * scale, 84 * scale);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(s.color, 2));
        painter.drawRoundedRect(outline, 3, 3);
        tag(painter, s.name, s.color, outline.topLeft() + QPointF(0, -16));
    }
    for (const Ghost& g : marks.ghosts) {
        // The inner save and restore keep this ghost's translation, scale and opacity away from
        // the next ghost and from the pointers. In between, coordinates are relative to the card's
        // corner, so text and dashes grow with the zoom.
        painter.save();
        painter.translate(g.x * scale, g.y * scale);
        painter.scale(scale, scale);
        painter.setOpacity(0.9);
        const QRectF box(0, 0, NativeBeatBoardMetrics::cardWidth, NativeBeatBoardMetrics::cardHeight);
        QColor fill(35, 35, 34);
        fill.setAlphaF(0.85f);
        painter.setBrush(fill);
        QPen dashed(g.color, 1.5);
        // Qt measures dashes in pen widths; dividing by 1.5 gives dashes of 5 and gaps of 3 board
        // units.
        dashed.setDashPattern({5 / 1.5, 3 / 1.5});
        painter.setPen(dashed);
        painter.drawRoundedRect(box, 2, 2);
        QFont title;
        title.setPixelSize(11);
        title.setWeight(QFont::DemiBold);
        const QFontMetricsF tm(title);
        QColor titleColor(Qt::white);
        titleColor.setAlphaF(0.9f);
        painter.setFont(title);
        painter.setPen(titleColor);
        // 164 is the card width of 184 less the 10 units of inset on both sides.
        painter.drawText(QPointF(10, 8 + tm.ascent()),
                         tm.elidedText(g.title.isEmpty() ? u"Beat Title"_s : g.title, Qt::ElideRight, 164));
        QFont line;
        line.setPixelSize(9);
        line.setWeight(QFont::Medium);
        painter.setFont(line);
        painter.setPen(g.color);
        painter.drawText(QPointF(10, 8 + tm.height() + 4 + QFontMetricsF(line).ascent()),
                         QFontMetricsF(line).elidedText(g.name + u" is moving this card"_s, Qt::ElideRight, 164));
        painter.restore();
    }
    for (const Pointer& p : marks.pointers) {
        const QPointF tip(p.x * scale, p.y * scale);
        painter.setBrush(p.color);
        painter.setPen(QPen(Qt::white, 1));
        // The rectangle has a fixed size and starts at the scaled tip, so the arrow points at the
        // same board position at each zoom.
        painter.drawPolygon(pointerShape(QRectF(tip, QSizeF(13, 15))));
        if (p.named)
            tag(painter, p.name, p.color, tip + QPointF(11, 13));
    }
    painter.restore();
}

} // namespace NativeBoardPresenceMarks
