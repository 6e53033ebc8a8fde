#pragma once

#include "board/NativeBeatCard.h"
#include "shared_adapters/presence/NativePresenceEntry.h"

#include <QColor>
#include <QList>
#include <QPolygonF>
#include <QString>

class QPainter;

// Collaborators' marks over the board: a pointer each, a ghost where a dragged card lies now, an outline
// around a selected card. The name tag goes with the ghost when the collaborator drags a known card,
// with the outline when the pointer is on the selected card, and otherwise with the pointer.
namespace NativeBoardPresenceMarks {

struct Pointer {
    QString userId;
    QString name;
    QColor color;
    double x = 0, y = 0;
    bool named = true;
    friend bool operator==(const Pointer&, const Pointer&) = default;
};

struct Ghost {
    QString userId;
    QString name;
    QColor color;
    QString cardKey;
    double x = 0, y = 0;
    QString title;
    friend bool operator==(const Ghost&, const Ghost&) = default;
};

struct Selection {
    QString userId;
    QString name;
    QColor color;
    QString cardKey;
    double x = 0, y = 0;
    friend bool operator==(const Selection&, const Selection&) = default;
};

struct Marks {
    QList<Pointer> pointers;
    QList<Ghost> ghosts;
    QList<Selection> selections;
    friend bool operator==(const Marks&, const Marks&) = default;
};

// Only entries on the board with a board presence give marks.
Marks marks(const QList<NativePresenceEntry>& entries, const NativeBoardPlaces& places);

// Draws selections, then ghosts, then pointers, at the board scale (pointers and tags keep their size).
void paint(QPainter& painter, const Marks& marks, double scale);

// The pointer arrow in a rectangle: its tip is the top-left corner.
QPolygonF pointerShape(const QRectF& rect);

} // namespace NativeBoardPresenceMarks
