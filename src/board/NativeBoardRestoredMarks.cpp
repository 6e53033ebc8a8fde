/*
 * Places, hit-tests and paints a round mark for each restored card found on the board. marks()
 * produces canvas points, and rect() gives the square that both hit() and paint() start from, so
 * the clickable disc matches the drawn one. List order is drawing order, which is why hit() walks
 * it backwards.
 */
#include "board/NativeBoardRestoredMarks.h"

#include "board/NativeBeatBoardMetrics.h"
#include "icons/SystemSymbol.h"

#include <QPainter>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace NativeBoardRestoredMarks {

QList<Mark> marks(const QSet<QString>& restored, const NativeBoardPlaces& places, double scale)
{
    QStringList keys(restored.cbegin(), restored.cend());
    // QSet iterates in no fixed order; sorting keeps overlapping marks from swapping places
    // between calls.
    std::sort(keys.begin(), keys.end());
    QList<Mark> result;
    for (const QString& key : keys) {
        const auto place = places.constFind(key);
        if (place == places.cend())
            continue;
        // At scale 1 a card at (84, 90) gets its mark at (258, 82), reaching 6 points past the
        // right edge at 268. At scale 2 it lies at (516, 164), still 16 wide.
        result.append(
            {key, QPointF((place->x + NativeBeatBoardMetrics::cardWidth - 10) * scale, (place->y - 8) * scale)});
    }
    return result;
}

QRectF rect(const Mark& mark)
{
    return QRectF(mark.at, QSizeF(diameter, diameter));
}

std::optional<QString> hit(const QList<Mark>& marks, QPointF canvasPoint)
{
    for (auto it = marks.crbegin(); it != marks.crend(); ++it) {
        const QRectF r = rect(*it);
        const QPointF d = canvasPoint - r.center();
        // The corners of the square do not count: 7 points off the centre both ways gives 98, more
        // than 8 * 8 = 64.
        if (d.x() * d.x() + d.y() * d.y() <= (diameter / 2) * (diameter / 2))
            return it->key;
    }
    return std::nullopt;
}

void paint(QPainter& painter, const QList<Mark>& marks, const QColor& accent)
{
    const QPixmap symbol = SystemSymbol::pixmap(u"clock.arrow.circlepath"_s, QSize(10, 10), Qt::white,
                                                painter.device() ? painter.device()->devicePixelRatioF() : 1.0);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (const Mark& mark : marks) {
        const QRectF r = rect(mark);
        painter.setPen(Qt::NoPen);
        painter.setBrush(accent);
        painter.drawEllipse(r);
        // The source rectangle is the whole pixmap in its own pixels, which may be more than 10 ×
        // 10 on a high-density screen.
        painter.drawPixmap(QRectF(r.topLeft() + QPointF(3, 3), QSizeF(10, 10)), symbol, QRectF(symbol.rect()));
    }
    painter.restore();
}

} // namespace NativeBoardRestoredMarks
