#pragma once

#include "board/NativeBeatCard.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QString>

class QPainter;

// The round marks on cards the shared document brought back after a deletion, one per restored card on
// the board, at the card's top-right corner; clicking one acknowledges the restoration. The marks keep
// their size at every zoom; only their place follows the scale.
namespace NativeBoardRestoredMarks {

inline constexpr auto text = "Restored, because someone edited it while it was deleted.";
// The symbol is 10 points with 3 points of padding around it.
inline constexpr double diameter = 16;

struct Mark {
    QString key;
    QPointF at; // top-left corner, canvas points
    friend bool operator==(const Mark&, const Mark&) = default;
};

// Marks in ascending key order (later keys drawn on top); keys without a card on the board have none.
QList<Mark> marks(const QSet<QString>& restored, const NativeBoardPlaces& places, double scale);
QRectF rect(const Mark& mark);
// The mark under a canvas point, the topmost first.
std::optional<QString> hit(const QList<Mark>& marks, QPointF canvasPoint);
void paint(QPainter& painter, const QList<Mark>& marks, const QColor& accent);

} // namespace NativeBoardRestoredMarks
