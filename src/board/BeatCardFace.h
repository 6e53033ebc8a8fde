#pragma once

#include "board/NativeBeatCard.h"

#include <QColor>
#include <QFont>
#include <QStringList>

#include <memory>

class QPainter;
class QPicture;

// The read-only face of a card: its title on one line and up to three lines of note inside the card's
// 184 × 78 board rectangle, placeholders for empty texts. Faces are laid out once per card value and
// kept, so a board that redraws unchanged cards replays them instead of laying them out again.
class BeatCardFace {
public:
    struct Layout {
        QString title;    // as drawn: the placeholder "Beat Title", or the title cut to one line
        QStringList note; // as drawn: at most three lines; "Body" for an empty note
        QColor textColor;
        QColor noteColor; // the text colour at a further 84 %
    };

    static QFont titleFont();
    static QFont noteFont();

    // The face laid out in board coordinates, from the cache when the card is unchanged.
    static std::shared_ptr<const Layout> layout(const NativeBeatCard& card);
    // Draws the face with its top-left corner at the painter's origin, in board coordinates.
    static void paint(QPainter& painter, const NativeBeatCard& card);
    // How many faces were laid out (not taken from the cache) since the program started.
    static qint64 layoutsMade();
};
