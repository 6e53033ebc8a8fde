/*
 * Keeps a view's script notes and works out where their markers stand, for drawing, redrawing and
 * clicking. An edit is followed in two steps: recordPendingRanges shifts the notes' text ranges,
 * then reanchoredScriptNotes ties them to the new elements. Geometry goes from element id to
 * paragraph start, to a caret rectangle and from there to the marker. Drawing and cursor areas
 * take just the text that is laid out already, while other callers can have the layout completed.
 * Cursor areas are cached and rebuilt on the next query after an invalidation.
 */
#include "editor/ScreenplayScriptNoteLayer.h"

#include "editor/ScreenplayTextView.h"
#include "layout/ScreenplayFormatting.h"
#include "layout/ScreenplayLayoutManager.h"
#include "layout/ScreenplayParagraph.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QSet>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace {

qreal fontSize()
{
    const QFont& font = ScreenplayFormatting::font();
    // A QFont sized in pixels reports -1 as its point size, so the pixel size stands in.
    return font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize();
}

QHash<QString, ScreenplayScriptNote> byID(const QList<ScreenplayScriptNote>& notes)
{
    QHash<QString, ScreenplayScriptNote> result;
    result.reserve(notes.size());
    for (const ScreenplayScriptNote& note : notes)
        result.insert(note.id(), note); // the later of two notes with one id wins
    return result;
}

} // namespace

ScreenplayScriptNoteLayer::ScreenplayScriptNoteLayer(ScreenplayTextView& view)
    : m_view(view)
{}

void ScreenplayScriptNoteLayer::setScriptNotes(const QList<ScreenplayScriptNote>& notes)
{
    // The new list is stored before anything is invalidated, because invalidateScriptNoteMarkers
    // compares m_notes with the old one. An equal list ends here without a redraw.
    const QList<ScreenplayScriptNote> old = std::exchange(m_notes, notes);
    if (old == m_notes)
        return;
    invalidateScriptNoteMarkers(old);
    invalidateCursorRects();
}

void ScreenplayScriptNoteLayer::showsScriptNotesChanged()
{
    m_lastInvalidation = {true, {}};
    ++m_invalidations;
    m_view.viewport()->update();
    invalidateCursorRects();
}

// --- Following edits ---

const ScreenplayScriptNoteTextIndex& ScreenplayScriptNoteLayer::index() const
{
    // Rebuilt on demand, when the view's element list is no longer the one indexed. A rebuild
    // assigns to m_index, so a reference returned earlier then shows the new content.
    if (!m_index.indexes(m_view.documentElements()))
        m_index = ScreenplayScriptNoteTextIndex(m_view.documentElements());
    return m_index;
}

ScriptTextRange ScreenplayScriptNoteLayer::globalRange(const ScreenplayScriptNote& note) const
{
    return index().globalRange(note);
}

// Works out where each note's range lies after length units at location give way to
// replacementLength units. The ranges are taken from the view's current elements, so the call
// belongs before those take in the change. A second call replaces the ranges of the first; it does
// not add to them.
void ScreenplayScriptNoteLayer::recordPendingRanges(qint64 location, qint64 length, qint64 replacementLength)
{
    if (m_notes.isEmpty())
        return;
    const ScreenplayScriptNoteTextIndex& elements = index();
    const qint64 end = location + length;
    QHash<QString, ScriptTextRange> pending;
    pending.reserve(m_notes.size());
    for (const ScreenplayScriptNote& note : std::as_const(m_notes)) {
        const ScriptTextRange g = elements.globalRange(note);
        ScriptTextRange after = g;
        // A note over 10 to 14, with five units at 12 replaced by three, becomes an empty range at
        // 15, just after the new text. Typing strictly inside a note collapses it in the same way.
        if (g.location < end && location < g.location + g.length)
            after = {location + replacementLength, 0}; // the change reached into the note
        else if (g.location >= end)
            after = {std::max<qint64>(0, g.location + replacementLength - length), g.length};
        pending.insert(note.id(), after);
    }
    m_pending = std::move(pending);
}

QList<ScreenplayScriptNote> ScreenplayScriptNoteLayer::reanchoredScriptNotes(const QList<ScreenplayElement>& elements)
{
    if (!m_pending)
        return m_notes;
    // The ranges are used up here, so they can't be applied twice; another call without a new
    // recording returns the notes unchanged.
    const QHash<QString, ScriptTextRange> pending = *std::exchange(m_pending, std::nullopt);
    std::optional<ScreenplayScriptNoteTextIndex> own;
    // index() also brings m_index up to date. When that index covers the given elements it is used
    // below, otherwise a temporary one is built for this call.
    if (!index().indexes(elements))
        own.emplace(elements);
    const ScreenplayScriptNoteTextIndex& after = own ? *own : m_index;
    QList<ScreenplayScriptNote> result;
    result.reserve(m_notes.size());
    for (const ScreenplayScriptNote& note : std::as_const(m_notes)) {
        const auto range = pending.constFind(note.id());
        // A note added since the recording has no range and keeps its anchor. The result is
        // returned and not stored; m_notes changes through setScriptNotes.
        result.append(range == pending.cend() ? note : after.note(note, *range));
    }
    return result;
}

// --- Geometry ---

std::optional<qint64> ScreenplayScriptNoteLayer::elementStart(qint64 id) const
{
    const QTextDocument* text = m_view.document();
    const qint64 length = m_view.textLength();
    if (length <= 0)
        return std::nullopt;
    // The element list's running offsets, confirmed by the paragraph there.
    if (const std::optional<qint64> start = index().elementStart(id); start && *start < length) {
        if (ScreenplayParagraph::elementId(text->findBlock(int(*start))) == id)
            return start;
    }
    // The index and the text can be out of step, so the blocks are searched from the top before
    // the element counts as absent.
    for (QTextBlock block = text->begin(); block.isValid(); block = block.next()) {
        if (ScreenplayParagraph::elementId(block) == id)
            return block.position();
    }
    return std::nullopt;
}

// Tells whether the line at a position exists yet while the layout is still under way.
bool ScreenplayScriptNoteLayer::isLaidOut(qint64 position) const
{
    const ScreenplayLayoutManager* layout = m_view.layoutManager();
    if (layout->isComplete())
        return true;
    const QTextBlock block = m_view.document()->findBlock(int(position));
    const QTextLayout* lines = block.isValid() ? block.layout() : nullptr;
    if (!lines || lines->lineCount() == 0)
        return false;
    const QTextLine last = lines->lineAt(lines->lineCount() - 1);
    // A paragraph may have just some of its lines. With the last one starting at 60 and holding 20
    // characters, offsets up to 80 count as laid out.
    return position - block.position() <= last.textStart() + last.textLength();
}

// Gives a caret one unit wide in view units, placed after the character before index. The first
// position of a paragraph therefore resolves to the end of the paragraph above.
QRectF ScreenplayScriptNoteLayer::insertionRect(qint64 index) const
{
    const ScreenplayLayoutManager* layout = m_view.layoutManager();
    if (!layout)
        return {};
    const QPointF origin = m_view.textContainerOrigin();
    const qint64 length = m_view.textLength();
    // No character before: where an empty text's caret would stand.
    if (length <= 0 || index <= 0)
        return QRectF(origin.x(), origin.y(), 1, fontSize());

    // The character whose trailing edge is wanted: index 11 looks at character 10. An index past
    // the end falls back to the last character.
    const qint64 c = std::min(index - 1, std::max<qint64>(length - 1, 0));
    const QTextBlock block = m_view.document()->findBlock(int(c));
    const QTextLayout* lines = block.isValid() ? block.layout() : nullptr;
    if (!lines || lines->lineCount() == 0)
        return QRectF(origin.x(), origin.y(), 1, fontSize());
    const int offset = int(c - block.position());
    // Block length includes the paragraph end, so this is the count of real characters.
    const int content = block.length() - 1;
    QTextLine line;
    qreal x = 0;
    if (offset >= content) {
        // The paragraph end trails the paragraph's last line.
        line = lines->lineAt(lines->lineCount() - 1);
        x = line.cursorToX(content);
    } else {
        line = lines->lineForTextPosition(offset);
        // No line holds the offset, as can happen while lines are missing; the last one there is
        // serves instead.
        if (!line.isValid())
            line = lines->lineAt(lines->lineCount() - 1);
        x = line.cursorToX(offset, QTextLine::Trailing);
    }
    // The line gives x within the paragraph, the layout manager gives the line's vertical place in
    // the text, and the container's origin is added to both.
    const QRectF band = layout->lineRect(block, line.lineNumber());
    return QRectF(origin.x() + x, origin.y() + band.top(), 1, band.height() > 0 ? band.height() : fontSize());
}

// An empty rectangle means that the marker has no place now: its element is not in the text or,
// with laidOutOnly, the text there is not laid out yet. elementStartHint spares the search when
// the caller knows the paragraph's start.
QRectF ScreenplayScriptNoteLayer::scriptNoteMarkerRect(const ScreenplayScriptNote& note,
                                                       std::optional<qint64> elementStartHint, bool laidOutOnly) const
{
    ScreenplayLayoutManager* layout = m_view.layoutManager();
    if (!layout)
        return {};
    const std::optional<qint64> start = elementStartHint ? elementStartHint : elementStart(note.elementId());
    if (!start)
        return {};
    const qint64 length = std::max<qint64>(m_view.textLength(), 0);
    // An offset that has outgrown the text is held within it, so the marker still shows.
    const qint64 location = std::clamp<qint64>(*start + note.offset(), 0, length);
    if (laidOutOnly) {
        if (!isLaidOut(location))
            return {};
    } else if (!isLaidOut(std::min(location + 1, length))) {
        // Finishes the whole layout, which can take long in a large script; callers that draw or
        // redraw pass laidOutOnly to avoid it.
        layout->complete();
    }
    const QRectF r = insertionRect(location);
    // The marker stands to the right of the caret, centred on the line's height; on a line lower
    // than the marker it starts at the line's top.
    return QRectF(r.x() + markerGap, r.y() + std::max<qreal>(0, (r.height() - markerHeight) * 0.5), markerWidth,
                  markerHeight);
}

QColor ScreenplayScriptNoteLayer::color(const QString& text)
{
    // The first character is dropped and the rest read as three pairs of hex digits: FF8000 gives
    // 255, 128, 0. A pair that can't be read counts as 0.
    const QString hex = ScreenplayScriptNote::normalizedColor(text).mid(1);
    const auto channel = [&hex](int at) {
        bool ok = false;
        const int value = hex.mid(at, 2).toInt(&ok, 16);
        return ok ? value : 0;
    };
    return QColor(channel(0), channel(2), channel(4));
}

// --- Drawing ---

void ScreenplayScriptNoteLayer::drawScriptNotes(QPainter& painter, const QRectF& dirty) const
{
    if (!m_view.showsScriptNotes() || m_notes.isEmpty())
        return;
    const ScreenplayLayoutManager* layout = m_view.layoutManager();
    const QTextDocument* text = m_view.document();
    if (!layout || !text)
        return;

    // The elements with characters in the dirty rectangle that carry notes.
    QSet<qint64> ids;
    for (const ScreenplayScriptNote& note : m_notes)
        ids.insert(note.elementId());
    const QPointF origin = m_view.textContainerOrigin();
    // The dirty rectangle is moved from view to layout coordinates by taking off the origin. A
    // negative result means no hit, and the range then extends to the start or the end of the
    // text.
    const int from = layout->hitTest(QPointF(0, dirty.top() - origin.y()), Qt::FuzzyHit);
    const int to = layout->hitTest(QPointF(dirty.right() - origin.x(), dirty.bottom() - origin.y()), Qt::FuzzyHit);
    QTextBlock block = from < 0 ? text->begin() : text->findBlock(from);
    const QTextBlock last = to < 0 ? text->lastBlock() : text->findBlock(to);
    // A paragraph's space before lies above its first character: take one paragraph more each side.
    if (block.previous().isValid())
        block = block.previous();
    // Kept as a block number, so that the loop below can stop after the extra paragraph.
    const int stop = last.next().isValid() ? last.next().blockNumber() : last.blockNumber();
    QHash<qint64, qint64> starts;
    for (; block.isValid() && block.blockNumber() <= stop; block = block.next()) {
        const std::optional<qint64> id = ScreenplayParagraph::elementId(block);
        // The first block with an id gives the element's start; these starts are passed on as
        // hints, which saves a search per marker.
        if (id && ids.contains(*id) && !starts.contains(*id))
            starts.insert(*id, block.position());
    }
    if (starts.isEmpty())
        return;

    // One marker per element and stored offset, in list order within each.
    QList<QList<const ScreenplayScriptNote*>> groups;
    QHash<QString, qsizetype> groupOf;
    for (const ScreenplayScriptNote& note : m_notes) {
        if (!starts.contains(note.elementId()))
            continue;
        // Element 12 with offset 5 gives 12:5; the colon keeps it apart from element 1 with offset
        // 25.
        const QString key = QString::number(note.elementId()) + u':' + QString::number(note.offset());
        const auto found = groupOf.constFind(key);
        if (found == groupOf.cend()) {
            // The map stores the index that the new group is about to get, so this has to come
            // before the append.
            groupOf.insert(key, groups.size());
            groups.append({&note});
        } else {
            groups[*found].append(&note);
        }
    }

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    QFont countFont = QApplication::font();
    countFont.setPixelSize(8); // a point is a pixel at the view's scale 1
    countFont.setBold(true);
    const QFontMetricsF metrics(countFont);
    for (const QList<const ScreenplayScriptNote*>& group : std::as_const(groups)) {
        const ScreenplayScriptNote& first = *group.first();
        // Markers in text that is not laid out yet are left out, so painting does not set off a
        // full layout.
        const QRectF rect = scriptNoteMarkerRect(first, starts.value(first.elementId()), true);
        if (rect.isEmpty() || !rect.intersects(dirty))
            continue;
        // A box with a pointed tail at its lower left: the body ends markerTailInset above the
        // bottom, and the left edge runs on down to the corner.
        QPainterPath tab;
        tab.moveTo(rect.left(), rect.top());
        tab.lineTo(rect.right(), rect.top());
        tab.lineTo(rect.right(), rect.bottom() - markerTailInset);
        tab.lineTo(rect.left() + markerTailInset, rect.bottom() - markerTailInset);
        tab.lineTo(rect.left(), rect.bottom());
        tab.closeSubpath();
        // The first note of a group in list order gives the shared marker its colour.
        painter.fillPath(tab, color(first.color()));
        if (group.size() > 1) {
            const QString count = QString::number(group.size());
            const QSizeF size(metrics.horizontalAdvance(count), metrics.height());
            // The centre is that of the whole rectangle, tail included, so the number is raised by
            // one unit towards the body.
            const QPointF at(rect.center().x() - size.width() * 0.5, rect.center().y() - size.height() * 0.5 - 1);
            painter.setFont(countFont);
            painter.setPen(Qt::white);
            painter.drawText(QRectF(at, size), Qt::AlignLeft | Qt::AlignTop, count);
            painter.setPen(Qt::NoPen);
        }
    }
    painter.restore();
}

// Cursor areas built while the layout was under way can lack notes further down. Once the layout
// is complete they are invalidated one more time; the flag is cleared first so that later draws do
// not repeat it.
void ScreenplayScriptNoteLayer::didDraw()
{
    if (m_cursorRectsMissLaterNotes && m_view.layoutManager() && m_view.layoutManager()->isComplete()) {
        m_cursorRectsMissLaterNotes = false;
        invalidateCursorRects();
    }
}

void ScreenplayScriptNoteLayer::markForDisplay(const QRectF& rect)
{
    const qreal scale = m_view.scale();
    // Takes view units and updates in pixels; rounding outwards keeps partly covered pixels in the
    // update.
    m_view.viewport()->update(QRectF(rect.topLeft() * scale, rect.size() * scale).toAlignedRect());
}

void ScreenplayScriptNoteLayer::invalidateScriptNoteMarkers(const QList<ScreenplayScriptNote>& old)
{
    if (!m_view.showsScriptNotes())
        return;
    const QHash<QString, ScreenplayScriptNote> before = byID(old);
    const QHash<QString, ScreenplayScriptNote> now = byID(m_notes);
    QList<ScreenplayScriptNote> changed;
    // Old versions of removed or altered notes are collected here and new versions of added or
    // altered ones below. A moved note is thus listed twice, so that both its old and its new
    // place are redrawn.
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        const auto current = now.constFind(it.key());
        if (current == now.cend() || !(*current == it.value()))
            changed.append(it.value());
    }
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        const auto previous = before.constFind(it.key());
        if (previous == before.cend() || !(*previous == it.value()))
            changed.append(it.value());
    }
    ++m_invalidations;
    m_lastInvalidation = {};
    // Beyond this number one update of the whole viewport replaces the separate marker updates. An
    // altered note counts as two here.
    if (changed.size() > mostNotesRedrawnOneByOne) {
        m_lastInvalidation.wholeView = true;
        m_view.viewport()->update();
        return;
    }
    for (const ScreenplayScriptNote& note : std::as_const(changed)) {
        // Places not laid out yet are skipped, since no marker has been drawn there.
        const QRectF rect = scriptNoteMarkerRect(note, std::nullopt, true);
        if (rect.isEmpty())
            continue;
        // One unit more on each side takes in the antialiased edge.
        const QRectF grown = rect.adjusted(-1, -1, 1, 1);
        m_lastInvalidation.rects.append(grown);
        markForDisplay(grown);
    }
}

// --- Cursor areas ---

void ScreenplayScriptNoteLayer::invalidateCursorRects()
{
    // Just marks the areas as stale; isInCursorRect rebuilds them when it is next asked.
    m_cursorRectsValid = false;
    ++m_cursorInvalidations;
}

void ScreenplayScriptNoteLayer::resetCursorRects()
{
    m_cursorRects.clear();
    // Set before the test for hidden notes, so that an empty result counts as valid and is not
    // built again on each query.
    m_cursorRectsValid = true;
    m_cursorRectsMissLaterNotes = false;
    if (!m_view.showsScriptNotes())
        return;
    for (const ScreenplayScriptNote& note : std::as_const(m_notes)) {
        const QRectF rect = scriptNoteMarkerRect(note, std::nullopt, true);
        // The note has no place yet; didDraw uses this flag to have the areas rebuilt when the
        // layout is complete.
        if (rect.isEmpty())
            m_cursorRectsMissLaterNotes = true;
        else
            m_cursorRects.append(clickRect(rect));
    }
}

bool ScreenplayScriptNoteLayer::isInCursorRect(QPointF point)
{
    // The areas are rebuilt here at the latest, so a run of changes between two queries costs one
    // rebuild.
    if (!m_cursorRectsValid)
        resetCursorRects();
    return std::any_of(m_cursorRects.cbegin(), m_cursorRects.cend(),
                       [point](const QRectF& rect) { return rect.contains(point); });
}
