#pragma once

#include "editor/ScreenplayScriptNoteTextIndex.h"
#include "model/ScreenplayScriptNote.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>

class QPainter;
class ScreenplayTextView;

// The text view's script notes: its copy of the script's notes, the markers beside their anchors (one
// per element and offset, with a count when several notes share it), which parts of the view redraw
// when the list changes, the pointing-hand areas over markers, and how notes follow edits of the text.
//
// Geometry is in the view's points (the text view converts to pixels at its edge). Drawing,
// invalidation and cursor areas never force layout: a marker in text not laid out yet has no position
// and is picked up once layout reaches it. Only the note commands force layout, up to their anchor.
//
// Following edits: the change gate records each note's range as it will be after the change
// (recordPendingRanges), and the intake turns those ranges back into anchors in the new element list
// (reanchoredScriptNotes). Both work on running sums of element lengths, so a keystroke costs a pass
// over the notes, not over the script.
class ScreenplayScriptNoteLayer {
public:
    static constexpr qreal markerWidth = 15;
    static constexpr qreal markerHeight = 13;
    static constexpr qreal markerGap = 6;       // between the anchor's insertion point and the marker
    static constexpr qreal markerTailInset = 4; // the tab's bottom edge above the marker's bottom
    static constexpr qreal clickSlackX = 7;
    static constexpr qreal clickSlackY = 6;
    static constexpr int mostNotesRedrawnOneByOne = 8;

    // What the last change of the list marked for redrawing (for tests and pictures).
    struct Invalidation {
        bool wholeView = false;
        QList<QRectF> rects; // in points
    };

    explicit ScreenplayScriptNoteLayer(ScreenplayTextView& view);

    const QList<ScreenplayScriptNote>& scriptNotes() const { return m_notes; }
    // Stores the list; a list that differs redraws what changed and refreshes the cursor areas.
    void setScriptNotes(const QList<ScreenplayScriptNote>& notes);
    // The view's markers were shown or hidden.
    void showsScriptNotesChanged();

    // --- Following edits ---
    // A change of (location, length) to a text of `replacementLength` units was accepted.
    void recordPendingRanges(qint64 location, qint64 length, qint64 replacementLength);
    const std::optional<QHash<QString, ScriptTextRange>>& pendingScriptNoteRanges() const { return m_pending; }
    // The notes moved to follow the change just read back into `elements`; consumes the pending ranges.
    QList<ScreenplayScriptNote> reanchoredScriptNotes(const QList<ScreenplayElement>& elements);
    // The note's range in the whole text as the view's element list has it.
    ScriptTextRange globalRange(const ScreenplayScriptNote& note) const;

    // --- Geometry ---
    std::optional<qint64> elementStart(qint64 id) const;
    // A caret-like rectangle at the trailing edge of the character before `index`.
    QRectF insertionRect(qint64 index) const;
    // The note's marker; empty when it has no position. `elementStart` saves a look-up when known;
    // without `laidOutOnly` layout is forced up to the character after the anchor.
    QRectF scriptNoteMarkerRect(const ScreenplayScriptNote& note, std::optional<qint64> elementStart,
                                bool laidOutOnly) const;
    // The marker grown by the click slack: where a click opens the note.
    static QRectF clickRect(const QRectF& marker)
    {
        return marker.adjusted(-clickSlackX, -clickSlackY, clickSlackX, clickSlackY);
    }
    static QColor color(const QString& text);

    // --- Drawing ---
    void drawScriptNotes(QPainter& painter, const QRectF& dirty) const;
    // At the end of each draw: areas of notes that had no layout at the last cursor pass are due now.
    void didDraw();
    void invalidateScriptNoteMarkers(const QList<ScreenplayScriptNote>& old);
    const Invalidation& lastInvalidation() const { return m_lastInvalidation; }
    int invalidationCount() const { return m_invalidations; }

    // --- Cursor areas ---
    void invalidateCursorRects();
    void resetCursorRects();
    // Whether the point lies in a marker's pointing-hand area (refreshing the areas when invalidated).
    bool isInCursorRect(QPointF point);
    const QList<QRectF>& cursorRects() const { return m_cursorRects; }
    int cursorInvalidationCount() const { return m_cursorInvalidations; }
    bool cursorRectsMissLaterNotes() const { return m_cursorRectsMissLaterNotes; }

private:
    const ScreenplayScriptNoteTextIndex& index() const;
    // Whether the line holding `position` has been broken into lines yet.
    bool isLaidOut(qint64 position) const;
    void markForDisplay(const QRectF& rect);

    ScreenplayTextView& m_view;
    QList<ScreenplayScriptNote> m_notes;
    std::optional<QHash<QString, ScriptTextRange>> m_pending;
    mutable ScreenplayScriptNoteTextIndex m_index;

    QList<QRectF> m_cursorRects;
    bool m_cursorRectsValid = false;
    bool m_cursorRectsMissLaterNotes = false;
    int m_cursorInvalidations = 0;
    Invalidation m_lastInvalidation;
    int m_invalidations = 0;
};
