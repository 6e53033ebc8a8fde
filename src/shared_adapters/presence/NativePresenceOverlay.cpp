/*
 * Paints collaborators' carets, name tags, selections and typing dots over the text view. Elements
 * give the index that turns a presence point into a text location, entries say who is where, and
 * reconcile combines both with the view's layout into one cached placement per user. Edits and
 * width changes only mark placements stale; they are measured at the next reconcile, which also
 * runs at the start of every paint. Placements are in the text view's unscaled points, and the
 * scale is applied only when painting or when asking for a repaint.
 */
#include "shared_adapters/presence/NativePresenceOverlay.h"

#include "shared_adapters/presence/NativeCollaboratorColors.h"
#include "shared_adapters/presence/NativePresenceEntries.h"

#include "editor/ScreenplayTextView.h"
#include "layout/ScreenplayLayoutManager.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QFont labelFont()
{
    QFont font = QApplication::font();
    font.setPixelSize(10); // the overlay draws in the text view's points
    font.setWeight(QFont::DemiBold);
    return font;
}

// A missing point becomes "-", which cannot equal a real one because those contain a colon.
QString pointText(const std::optional<NativePresencePoint>& point)
{
    return point ? QString::number(point->elementId) + u':' + QString::number(point->offset) : u"-"_s;
}

// The fields whose change calls for new drawing or a new accessible description. A field added to
// the drawing must be added here too, or setEntries will skip the update. Keeping a list rather
// than one joined string stops a name from running into its neighbour.
QStringList signature(const NativePresenceEntry& entry)
{
    return {entry.userId,
            entry.name,
            entry.initials,
            entry.color.name(QColor::HexArgb),
            pointText(entry.caret),
            pointText(entry.anchor),
            entry.typing ? u"true"_s : u"false"_s};
}

// Where a character stands in the laid-out text: its block and line, when the line exists.
struct Spot {
    QTextBlock block;
    QTextLine line;
    int offset = 0;
};

// Gives nothing when the block has no lines yet, so callers must treat an empty result as "not
// laid out" and not as an error. The offset counts from the block's start, as QTextLine expects.
std::optional<Spot> spot(const QTextDocument& document, qsizetype character)
{
    const QTextBlock block = document.findBlock(int(character));
    if (!block.isValid())
        return std::nullopt;
    const QTextLayout* layout = block.layout();
    if (!layout || layout->lineCount() == 0)
        return std::nullopt;
    const int offset = int(character - block.position());
    const QTextLine line = layout->lineForTextPosition(offset);
    if (!line.isValid())
        return std::nullopt;
    return Spot{block, line, offset};
}

} // namespace

NativePresenceOverlay::NativePresenceOverlay(QWidget* parent)
    : QWidget(parent)
{
    // The text view underneath takes every click and drag.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(u"People on this script"_s);
}

NativePresenceOverlay::~NativePresenceOverlay()
{
    // QObject would break this connection only in its own destructor, after this class's members
    // are gone; an edit arriving in between would reach destroyed placements.
    disconnect(m_edits);
}

// Detaches from the old document and viewport before taking the new ones, so that edits and
// resizes of a former view no longer reach the overlay. Null just detaches.
void NativePresenceOverlay::setTextView(ScreenplayTextView* textView)
{
    disconnect(m_edits);
    m_edits = {};
    if (m_textView)
        m_textView->viewport()->removeEventFilter(this);
    m_textView = textView;
    if (textView && textView->document()) {
        m_edits = connect(textView->document(), &QTextDocument::contentsChange, this,
                          [this](int position, int, int) { textEdited(position); });
        textView->viewport()->installEventFilter(this);
    }
}

// Keeps the overlay the size of the viewport. A change of size made here arrives in resizeEvent,
// which marks the placements stale. The event itself goes on to the viewport.
bool NativePresenceOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (m_textView && watched == m_textView->viewport() && event->type() == QEvent::Resize)
        setGeometry(m_textView->viewport()->rect());
    return QWidget::eventFilter(watched, event);
}

// Tries the cheapest way first: the same storage needs no work, changed texts on unchanged lines
// adjust the starts, and anything else rebuilds the index. Texts of length 5, 0 and 3 start at 0,
// 6 and 7.
void NativePresenceOverlay::setElements(const ScreenplayElementList& elements)
{
    if (elements.sharesStorageWith(m_elements) && m_starts.size() == elements.size())
        return;
    if (takeNewTexts(elements)) {
        reconcile();
        return;
    }
    m_elements = elements;
    m_starts.clear();
    m_starts.reserve(elements.size());
    m_firstIndex.clear();
    m_firstIndex.reserve(elements.size());
    qsizetype offset = 0;
    qsizetype i = 0;
    for (const ScreenplayElement& element : elements) {
        m_starts.append(offset);
        offset += element.text().size() + 1;
        // With a repeated id the first line wins, so a point always resolves to the same line.
        if (!m_firstIndex.contains(element.id()))
            m_firstIndex.insert(element.id(), i);
        ++i;
    }
    reconcile();
}

bool NativePresenceOverlay::takeNewTexts(const ScreenplayElementList& elements)
{
    // Another writer's word changes the texts of a few lines and no line's place: only those lines' starts
    // and the shift of the lines after them are worked out, not the index of every line again.
    const qsizetype n = elements.size();
    if (n != m_elements.size() || m_starts.size() != n)
        return false;
    const qsizetype prefix = m_elements.sharedPrefix(elements);
    const qsizetype end = n - m_elements.sharedSuffix(elements, n - prefix);
    // The ids are checked before any start is changed, so returning false leaves the index
    // untouched. Equal ids in equal places also mean that m_firstIndex remains right.
    for (qsizetype i = prefix; i < end; ++i) {
        if (m_elements[i].id() != elements[i].id())
            return false;
    }
    qsizetype offset = prefix < n ? m_starts[prefix] : 0;
    for (qsizetype i = prefix; i < end; ++i) {
        m_starts[i] = offset;
        offset += elements[i].text().size() + 1;
    }
    // With lengths 4, 3 and 6 the starts are 0, 5 and 9. If the middle text grows to 5, the offset
    // ends at 11, the shift is 11 - 9 = 2, and the last line starts at 11. A zero shift skips the
    // loop.
    if (const qsizetype shift = end < n ? offset - m_starts[end] : 0) {
        for (qsizetype i = end; i < n; ++i)
            m_starts[i] += shift;
    }
    m_elements = elements;
    return true;
}

void NativePresenceOverlay::setEntries(const QList<NativePresenceEntry>& entries)
{
    QList<QStringList> signatures;
    signatures.reserve(entries.size());
    for (const auto& entry : entries)
        signatures.append(signature(entry));
    // Stored before the comparison, so the newer time, board or view is kept even when nothing is
    // redrawn.
    m_entries = entries;
    // A presence sent again with only a newer time, board or view costs nothing.
    if (signatures == m_signatures)
        return;
    m_signatures = std::move(signatures);
    reconcile();
    m_typingAnnouncements.clear();
    for (const auto& entry : m_entries) {
        if (entry.typing)
            m_typingAnnouncements.append(entry.name + u" is typing"_s);
    }
    setAccessibleDescription(m_typingAnnouncements.join(u'\n'));
}

// Turns a point into a text location, or nothing when its element is not in the text held here.
// The offset is clamped because it may have been counted in a text longer than this one.
std::optional<qsizetype> NativePresenceOverlay::place(const NativePresencePoint& point) const
{
    const auto found = m_firstIndex.constFind(point.elementId);
    if (found == m_firstIndex.cend())
        return std::nullopt;
    const QString& text = m_elements[*found].text();
    qsizetype offset = std::clamp<qint64>(point.offset, 0, text.size());
    // An offset between the two halves of a surrogate pair moves back to the pair's start: in "a"
    // followed by one emoji, offset 2 becomes 1.
    if (offset > 0 && offset < text.size() && text[offset].isLowSurrogate())
        --offset;
    return m_starts[*found] + offset;
}

// Gives the same answer as NativePresenceEntries::point, but by binary search over m_starts; that
// function is the fallback while the index does not match the elements.
std::optional<NativePresencePoint> NativePresenceOverlay::point(qint64 location) const
{
    const qsizetype n = m_elements.size();
    if (n == 0 || m_starts.size() != n)
        return NativePresenceEntries::point(location, m_elements);
    // A line's end (its start and its length) grows from line to line: the first end at or past the
    // location is the line that holds it.
    qsizetype low = 0;
    qsizetype high = n;
    while (low < high) {
        const qsizetype mid = low + (high - low) / 2;
        if (m_starts[mid] + m_elements[mid].text().size() >= location)
            high = mid;
        else
            low = mid + 1;
    }
    if (low == n)
        return NativePresencePoint{m_elements.last().id(), m_elements.last().text().size()};
    return NativePresencePoint{m_elements[low].id(), std::max<qint64>(location - m_starts[low], 0)};
}

// Requires a text view with a document; makePlacement checks both before calling.
bool NativePresenceOverlay::isLaidOut(qsizetype character) const
{
    const auto* layout = m_textView->layoutManager();
    if (!spot(*m_textView->document(), character))
        return false;
    if (!layout || layout->isComplete())
        return true;
    // While a long paragraph is still being broken, what follows it is only estimated: place it only
    // when it lies within the visible area.
    const QRect visible = m_textView->viewport()->visibleRegion().boundingRect();
    if (visible.height() <= 0)
        return false;
    const qreal scale = m_textView->scale();
    // The corner goes from viewport pixels to the layout's coordinates: divide by the scale, then
    // take off the container's origin.
    const QPointF bottom = QPointF(visible.bottomRight()) / scale - m_textView->textContainerOrigin();
    // The hit position itself still counts: for a hit at 400, character 400 is accepted and 401
    // refused.
    return character < qsizetype(layout->hitTest(bottom, Qt::FuzzyHit)) + 1;
}

// The area of the line holding a location, without the container's origin. reconcile compares it
// with the stored one to notice that a line moved or changed size although the entry did not. The
// caller must have checked the view, its document and its layout manager.
QRectF NativePresenceOverlay::fragmentOf(qsizetype location) const
{
    const qsizetype length = m_textView->textLength();
    if (length < 1)
        return {};
    const auto at = spot(*m_textView->document(), std::min(location, length));
    if (!at)
        return {};
    // The whole line's band, as wide as the line was broken for, so an empty line still has an area.
    const QRectF band = m_textView->layoutManager()->lineRect(at->block, at->line.lineNumber());
    return QRectF(at->line.x(), band.top(), at->line.width(), band.height());
}

// Measures everything drawn for one entry. An empty result means that it cannot be placed now,
// either because the location lies beyond the view's text or because a needed line is not laid
// out; reconcile then decides whether the old drawing stays.
std::optional<NativePresenceOverlay::Placement>
NativePresenceOverlay::makePlacement(const NativePresenceEntry& entry, qsizetype location,
                                     std::optional<qsizetype> anchor) const
{
    if (!m_textView || !m_textView->document() || !m_textView->layoutManager())
        return std::nullopt;
    const QTextDocument& document = *m_textView->document();
    const ScreenplayLayoutManager& layout = *m_textView->layoutManager();
    const qsizetype length = m_textView->textLength();
    if (location > length)
        return std::nullopt;
    // The text's end is a place of its own: after a Return it is the empty last line, not the line before.
    if (length > 0 && !isLaidOut(location))
        return std::nullopt;
    // An anchor past the text's end or equal to the caret drops only the wash; the caret is still
    // drawn.
    const bool selecting = anchor && length > 0 && *anchor <= length && *anchor != location;
    if (selecting && !isLaidOut(*anchor))
        return std::nullopt;

    const QPointF origin = m_textView->textContainerOrigin();
    Placement placement;
    placement.location = location;
    placement.anchor = anchor;
    placement.name = entry.name;
    placement.color = entry.color;
    placement.typing = entry.typing;

    if (selecting) {
        const qsizetype from = std::min(location, *anchor);
        const qsizetype to = std::max(location, *anchor);
        for (QTextBlock block = document.findBlock(int(from)); block.isValid() && block.position() < to;
             block = block.next()) {
            const QTextLayout* blockLayout = block.layout();
            if (!blockLayout)
                continue;
            for (int i = 0; i < blockLayout->lineCount(); ++i) {
                const QTextLine line = blockLayout->lineAt(i);
                const qsizetype lineStart = block.position() + line.textStart();
                const qsizetype lineEnd = lineStart + line.textLength();
                // Both ranges are half-open, so a line that merely touches the selection's edge
                // adds no piece. For a selection from 10 to 25 and a line from 20 to 40, the piece
                // runs from 20 to 25.
                if (lineEnd <= from || lineStart >= to)
                    continue;
                const qreal left = line.cursorToX(int(std::max(from, lineStart) - block.position()));
                const qreal right = line.cursorToX(int(std::min(to, lineEnd) - block.position()));
                const QRectF band = layout.lineRect(block, i);
                placement.selection.append(
                    QRectF(origin.x() + left, origin.y() + band.top(), right - left, band.height()));
            }
        }
    }

    // An empty text has no line to measure, so the bar gets a fixed size at the origin.
    if (length == 0) {
        placement.bar = QRectF(origin, QSizeF(2, 12));
    } else {
        const auto at = spot(document, location);
        if (!at)
            return std::nullopt;
        const qreal x = at->line.cursorToX(at->offset);
        const QRectF band = layout.lineRect(at->block, at->line.lineNumber());
        placement.bar = QRectF(origin.x() + x, origin.y() + band.top(), 2, band.height());
    }

    const QFontMetricsF metrics(labelFont());
    const qreal w = metrics.horizontalAdvance(entry.name);
    const qreal h = metrics.height();
    // The tag sits directly on the bar: with the bar's top at 100 and a font height of 12, it runs
    // from 86 to 100. The 8 extra points of width leave 4 on each side of the name, matching the
    // text position in paintEvent.
    placement.labelBox = QRectF(placement.bar.left(), placement.bar.top() - h - 2, w + 8, h + 2);
    // The dot stands 96 points left of the bar but never closer to the edge than 2: a bar at 200
    // puts it at 104, a bar at 60 at 2.
    if (entry.typing)
        placement.dot = QRectF(std::max(placement.bar.left() - 96, 2.0), placement.bar.center().y() - 3, 6, 6);

    // The extent must cover every part drawn, since it decides both what is repainted and whether
    // paintEvent draws the entry at all.
    placement.extent = placement.bar.united(placement.labelBox);
    for (const QRectF& piece : placement.selection)
        placement.extent = placement.extent.united(piece);
    if (placement.dot)
        placement.extent = placement.extent.united(*placement.dot);
    placement.fragment = fragmentOf(location);
    return placement;
}

namespace {

// Compares only what can be seen. Location, anchor and fragment may differ without a repaint.
bool sameDrawing(const NativePresenceOverlay::Placement& a, const NativePresenceOverlay::Placement& b)
{
    return a.bar == b.bar && a.selection == b.selection && a.labelBox == b.labelBox && a.dot == b.dot
        && a.name == b.name && a.color == b.color && a.typing == b.typing;
}

} // namespace

// Brings the placements in line with the entries, index and layout, and requests a repaint of just
// the area that changed. Users no longer among the entries go first; then each entry's placement
// is kept, replaced or removed. It runs after every change of index or entries and before each
// paint, so the unchanged case has to stay cheap.
void NativePresenceOverlay::reconcile()
{
    QRectF dirty;
    const auto add = [&dirty](const QRectF& rect) { dirty = dirty.isNull() ? rect : dirty.united(rect); };

    QSet<QString> present;
    for (const auto& entry : m_entries)
        present.insert(entry.userId);
    for (auto it = m_placements.begin(); it != m_placements.end();) {
        if (present.contains(it.key())) {
            ++it;
            continue;
        }
        add(it->extent);
        it = m_placements.erase(it);
    }

    for (const auto& entry : m_entries) {
        const auto old = m_placements.constFind(entry.userId);
        const bool hasOld = old != m_placements.cend();
        const auto location = entry.caret ? place(*entry.caret) : std::nullopt;
        if (!location) {
            if (hasOld) {
                // The extent is read before the erase, which invalidates the iterator.
                add(old->extent);
                m_placements.erase(old);
            }
            continue;
        }
        const auto anchor = entry.anchor ? place(*entry.anchor) : std::nullopt;

        // Nothing about the entry changed and no edit marked it, so only the line's area is
        // checked. An empty or equal area keeps the placement; a different one means the layout
        // moved, and the code below measures again.
        if (hasOld && !old->stale && old->location == *location && old->anchor == anchor && old->name == entry.name
            && old->color == entry.color && old->typing == entry.typing) {
            if (!m_textView || !m_textView->document() || !m_textView->layoutManager())
                continue;
            const QRectF fragment = fragmentOf(*location);
            if (fragment.isEmpty() || fragment == old->fragment)
                continue;
        }

        auto made = makePlacement(entry, *location, anchor);
        if (!made) {
            if (!hasOld)
                continue;
            // While the caret's line is not laid out, the last drawing stays.
            if (old->location == *location && old->anchor == anchor)
                continue;
            add(old->extent);
            m_placements.erase(old);
            continue;
        }
        if (!hasOld) {
            add(made->extent);
        } else if (!sameDrawing(*old, *made)) {
            // Both areas are needed: the old one to clear the former drawing, the new one to show
            // the present one.
            add(old->extent);
            add(made->extent);
        }
        // Stored even when the drawing is the same, so that the location, anchor and fragment
        // compared next time are current.
        m_placements.insert(entry.userId, *made);
    }

    if (!dirty.isNull())
        update(toPixels(dirty.adjusted(-2, -2, 2, 2)));
}

QRect NativePresenceOverlay::toPixels(const QRectF& rect) const
{
    const qreal scale = m_textView ? m_textView->scale() : 1;
    // Rounds outwards to whole pixels, so a fractional scale does not cut off an edge.
    return QRectF(rect.topLeft() * scale, rect.size() * scale).toAlignedRect();
}

void NativePresenceOverlay::textEdited(int position)
{
    if (m_placements.isEmpty() || !m_textView || !m_textView->document())
        return;
    // The reported position is brought into the text's range before the lookup.
    const qsizetype probe = std::min<qsizetype>(std::max(position, 0), m_textView->textLength());
    const QTextBlock paragraph = m_textView->document()->findBlock(int(probe));
    const qsizetype start = paragraph.isValid() ? paragraph.position() : 0;
    // Geometry is measured again at the next reconcile, not here: a keystroke costs a flag per caret.
    for (auto& placement : m_placements) {
        // Counts from the paragraph's start, not the edit, because typing can break all of its
        // lines anew. An edit at 120 in a paragraph starting at 100 marks a caret at 100 but not
        // one at 99.
        if (placement.location >= start)
            placement.stale = true;
    }
}

// Lines break by width, so a change of height alone leaves the placements valid. The first resize
// has no valid old size and is skipped.
void NativePresenceOverlay::resizeEvent(QResizeEvent* event)
{
    if (std::abs(event->size().width() - event->oldSize().width()) >= 0.5 && event->oldSize().isValid()) {
        for (auto& placement : m_placements)
            placement.stale = true;
    }
    QWidget::resizeEvent(event);
}

// Entries arrive with their colours already chosen for light or dark, so the callback is the way
// for its owner to learn that new ones are needed.
void NativePresenceOverlay::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && m_appearanceChanged)
        m_appearanceChanged();
}

void NativePresenceOverlay::paintEvent(QPaintEvent* event)
{
    // Must come before the placements are read: those marked stale by edits or a resize are
    // measured here.
    reconcile();
    if (m_placements.isEmpty())
        return;
    const qreal scale = m_textView ? m_textView->scale() : 1;
    // The painted area is converted from pixels to points, the unit of the extents it is tested
    // against.
    const QRectF dirty(QPointF(event->rect().topLeft()) / scale, QSizeF(event->rect().size()) / scale);
    const QColor labelText =
        NativeCollaboratorColors::isDark(palette()) ? QColor::fromRgbF(0.12, 0.12, 0.12) : QColor(Qt::white);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    painter.setFont(labelFont());
    // Goes through the entries, not the hash, so overlapping carets stack in a fixed order with
    // later entries on top.
    for (const auto& entry : m_entries) {
        const auto found = m_placements.constFind(entry.userId);
        if (found == m_placements.cend() || !found->extent.intersects(dirty))
            continue;
        const Placement& placement = *found;
        QColor wash = entry.color;
        wash.setAlphaF(0.25);
        for (const QRectF& piece : placement.selection)
            painter.fillRect(piece, wash);
        painter.fillRect(placement.bar, entry.color);
        QPainterPath tag;
        tag.addRoundedRect(placement.labelBox, 3, 3);
        painter.fillPath(tag, entry.color);
        painter.setPen(labelText);
        const QFontMetricsF metrics(painter.font());
        painter.drawText(QPointF(placement.labelBox.left() + 4, placement.labelBox.top() + 1 + metrics.ascent()),
                         placement.name);
        if (placement.dot) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(entry.color);
            painter.drawEllipse(*placement.dot);
            // Undoes the dot's brush; the pen needs no reset, as each entry sets it before drawing
            // its name.
            painter.setBrush(Qt::NoBrush);
        }
    }
}
