#pragma once

#include "board/NativeBeatCard.h"

#include <QColor>
#include <QPointF>
#include <QString>

class QPainter;

// One card as the board draws it: its surface, its face (unless it is being edited, when the edit
// fields lie over it), its border and its shadow, in board coordinates; plus how it is announced.
namespace BeatCardView {

inline constexpr auto hint = "Double-click to edit. Drag to move.";

// "Editing " while edited, then the type label, ": " and the stored title.
QString accessibleLabel(const NativeBeatCard& card, bool editing);
// The menu's colours in order, and their titles ("White", ...).
const std::array<BeatCardColor, 5>& colors();
QString colorTitle(BeatCardColor color);
// "checkmark.circle.fill" for the card's colour, "circle.fill" for the others.
QString colorSymbol(BeatCardColor color, const std::optional<BeatCardColorWord>& cardColor);

// Draws the card with its top-left corner at the painter's origin; the painter is scaled to the board.
void paint(QPainter& painter, const NativeBeatCard& card, bool selected, bool editing, const QColor& accent);
// The same, drawn once per card value, state and scale into an image that later frames only copy: the
// canvas draws its cards this way, with `origin` the card's top-left corner in canvas points.
void paintCached(QPainter& painter, QPointF origin, double scale, const NativeBeatCard& card, bool selected,
                 bool editing, const QColor& accent);
// How many card images were drawn (not taken from the cache) since the program started.
qint64 imagesDrawn();

} // namespace BeatCardView
