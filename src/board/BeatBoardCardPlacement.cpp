/*
 * Follows one pointer drag of a card from press to release or cancel. The offset since the press
 * is added unscaled to the scaled card position for drawing, while the callbacks get snapped
 * positions. The card is not changed here, so the owner has to store what `onMove` reports.
 */
#include "board/BeatBoardCardPlacement.h"

#include "board/NativeBeatBoardMetrics.h"

#include <cmath>

QPointF BeatBoardCardPlacement::origin() const
{
    return QPointF(scale * card.x, scale * card.y) + m_translation;
}

void BeatBoardCardPlacement::press(QPointF windowPoint)
{
    if (!draggingEnabled)
        return;
    m_pressed = true;
    m_recognised = false;
    m_start = windowPoint;
    m_translation = {};
}

bool BeatBoardCardPlacement::move(QPointF windowPoint)
{
    if (!m_pressed || !draggingEnabled)
        return false;
    const QPointF translation = windowPoint - m_start;
    // The distance counts only until the drag is recognised: 1.5 points does nothing, 2 starts it,
    // and moving back keeps it.
    if (!m_recognised && std::hypot(translation.x(), translation.y()) < dragThreshold)
        return false;
    m_recognised = true;
    m_translation = translation;
    if (!m_dragHasBegun) {
        m_dragHasBegun = true;
        if (onDragBegan)
            onDragBegan();
    }
    if (onDragMoved)
        onDragMoved(snapped());
    return true;
}

bool BeatBoardCardPlacement::release(QPointF windowPoint)
{
    if (!m_pressed)
        return false;
    m_pressed = false;
    const bool dragged = m_recognised;
    m_recognised = false;
    if (dragged && draggingEnabled) {
        m_translation = windowPoint - m_start;
        m_dragHasBegun = false;
        const QPointF to = snapped();
        // Cleared before `onMove`, so an owner that moves the card there does not see the offset
        // added twice.
        m_translation = {};
        if (onMove)
            onMove(to);
    }
    m_translation = {};
    return dragged;
}

void BeatBoardCardPlacement::cancel()
{
    m_pressed = false;
    m_recognised = false;
    m_dragHasBegun = false;
    m_translation = {};
}

QPointF BeatBoardCardPlacement::snapped() const
{
    return NativeBeatBoardMetrics::snappedAfterDrag(card.x, card.y, m_translation, scale);
}
