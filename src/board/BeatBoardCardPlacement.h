#pragma once

#include "board/NativeBeatCard.h"

#include <QPointF>

#include <functional>

// Puts a card at its board position at the board scale and turns a press-and-move on it into a drag:
// recognised once the pointer has moved 2 points, reported as began (once), moved (every report, the
// first included) and moved-to on release, with positions already snapped to the board lattice. It
// writes nothing itself. Main thread; the canvas feeds it pointer events in window coordinates.
class BeatBoardCardPlacement {
public:
    static constexpr double dragThreshold = 2;

    NativeBeatCard card;
    double scale = 1;
    bool draggingEnabled = true;
    std::function<void()> onDragBegan;
    std::function<void(QPointF)> onDragMoved;
    std::function<void(QPointF)> onMove;

    // The top-left corner of the drawn card in canvas points, following a drag under way.
    QPointF origin() const;
    QPointF displayedTranslation() const { return m_translation; }
    bool isDragging() const { return m_recognised; }

    // A press on the card. Nothing happens while dragging is off.
    void press(QPointF windowPoint);
    // A movement with the button held: true once it has become a drag.
    bool move(QPointF windowPoint);
    // The release: true when it ended a drag (the press then is no click).
    bool release(QPointF windowPoint);
    // The press went elsewhere (the card went away, the canvas lost the mouse): no callback.
    void cancel();

private:
    QPointF snapped() const;

    bool m_pressed = false;
    bool m_recognised = false;
    bool m_dragHasBegun = false;
    QPointF m_start;
    QPointF m_translation;
};
