/*
 * Tints the characters each author wrote, on a mouse-transparent widget laid over the text view's
 * viewport. setElements supplies the lines and derives where each starts, while update supplies
 * their coloured runs, kept by element id together with the text they were made for. paintEvent
 * joins the two: it turns the dirty rectangle into a character range, finds the lines in it and
 * draws the runs whose stored text still equals the element's. nearbyCharacters and unread tell a
 * caller which lines around the visible area still need colouring.
 */
#include "shared_authorship_views/NativeAuthorColorsOverlay.h"

#include "editor/ScreenplayTextView.h"
#include "layout/ScreenplayLayoutManager.h"
#include "shared_authorship_views/NativeTextGeometry.h"
#include "shared/model/SharedText.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTextBlock>

#include <cmath>

NativeAuthorColorsOverlay::NativeAuthorColorsOverlay(ScreenplayTextView& textView)
    : QWidget(textView.viewport())
    , m_textView(&textView)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(textView.viewport()->rect());
    textView.viewport()->installEventFilter(this);
}

// A child widget does not follow its parent's size by itself, so the viewport's resizes are
// watched here. The event is passed on to the base class, so the viewport still handles it.
bool NativeAuthorColorsOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (m_textView && watched == m_textView->viewport() && event->type() == QEvent::Resize)
        setGeometry(m_textView->viewport()->rect());
    return QWidget::eventFilter(watched, event);
}

void NativeAuthorColorsOverlay::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) && appearanceChanged)
        appearanceChanged();
}

void NativeAuthorColorsOverlay::setElements(const QList<ScreenplayElement>& elements)
{
    const QList<ScreenplayElement> previous = std::exchange(m_elements, elements);
    m_starts.clear();
    m_starts.reserve(elements.size());
    qsizetype at = 0;
    for (const ScreenplayElement& element : elements) {
        m_starts.append(at);
        // The extra one is the break between lines: texts of 3, 0 and 5 characters start at 0, 4
        // and 5. m_starts must match m_elements index by index and stay ascending, because lines()
        // searches it by halves.
        at += element.text().size() + 1;
    }
    redrawLinesChanged(previous);
}

void NativeAuthorColorsOverlay::invalidate(const QRect& rect)
{
    m_invalidated.append(rect);
    // Qualified because this class's own update, which takes lines, hides the one of QWidget.
    QWidget::update(rect);
}

// Finds the changed span by trimming the equal lines at the front (p) and at the back (s), then
// invalidates what lies between them in the new list.
void NativeAuthorColorsOverlay::redrawLinesChanged(const QList<ScreenplayElement>& previous)
{
    m_invalidated.clear();
    const auto same = [](const ScreenplayElement& a, const ScreenplayElement& b) {
        return a.id() == b.id() && sameUnits(a.text(), b.text());
    };
    const qsizetype oldCount = previous.size();
    const qsizetype newCount = m_elements.size();
    const qsizetype n = std::min(oldCount, newCount);
    qsizetype p = 0;
    while (p < n && same(previous[p], m_elements[p]))
        ++p;
    if (p == oldCount && p == newCount)
        return;
    qsizetype s = 0;
    // Bounded by n - p so that no line counts as part of both the front and the back.
    while (s < n - p && same(previous[oldCount - 1 - s], m_elements[newCount - 1 - s]))
        ++s;
    if (newCount == 0)
        return;
    // The clamps keep at least one line when lines were only removed. From A B C to A C, p and s
    // are both 1, so lo is 1 and hi is raised from 0 to 1, and C is redrawn. When the last line
    // goes, lo falls back to the new last one.
    const qsizetype lo = std::min(newCount - 1, p);
    const qsizetype hi = std::max(lo, newCount - 1 - s);
    if (hi - lo < lineByLineLimit) {
        QRectF united;
        for (qsizetype i = lo; i <= hi; ++i) {
            const auto r = rectOfLine(i);
            // The first line without a rectangle ends the walk, and those measured before it are
            // still redrawn.
            if (!r)
                break;
            united = united.isNull() ? *r : united.united(*r);
        }
        if (!united.isNull())
            invalidate(united.toAlignedRect());
    } else {
        invalidate(visibleRegion().boundingRect());
    }
}

std::optional<QRectF> NativeAuthorColorsOverlay::rectOfLine(qsizetype index) const
{
    if (index < 0 || index >= m_elements.size() || !m_textView || !m_textView->layoutManager())
        return std::nullopt;
    const qsizetype length = m_textView->textLength();
    if (length == 0)
        return std::nullopt;
    const qsizetype start = m_starts[index];
    // An empty line is measured by its line break, so one at 4 covers 4 to 5. If the text itself
    // ends at 4, nothing is left to measure and the line has no rectangle.
    const qsizetype end = std::min(length, start + std::max<qsizetype>(m_elements[index].text().size(), 1));
    if (start >= end)
        return std::nullopt;
    const auto bounds = NativeTextGeometry::bounds(*m_textView, start, end);
    if (!bounds)
        return std::nullopt;
    return bounds->adjusted(-2, -2, 2, 2);
}

// Undoes the view's scale and then its container origin: at scale 2 with the origin at 20, a
// viewport height of 300 is 130 in the content. Points above the content count as its top. Callers
// must have checked the view and its layout manager first.
std::optional<qsizetype> NativeAuthorColorsOverlay::positionAt(double viewportY) const
{
    const qreal scale = m_textView->scale();
    const QPointF content = QPointF(0, viewportY) / scale - m_textView->textContainerOrigin();
    return m_textView->layoutManager()->hitTest(QPointF(0, std::max<qreal>(content.y(), 0)), Qt::FuzzyHit);
}

std::optional<NativeAuthorColorsOverlay::Range> NativeAuthorColorsOverlay::nearbyCharacters() const
{
    if (!m_textView || !m_textView->layoutManager())
        return std::nullopt;
    const QRect visible = m_textView->viewport()->visibleRegion().boundingRect();
    if (visible.height() <= 0)
        return std::nullopt;
    // With 600 visible pixels from 0 to 599, the points asked for are -600 and 1199, and
    // positionAt raises the first to the top of the content.
    const auto from = positionAt(visible.top() - visible.height());
    const auto to = positionAt(visible.bottom() + visible.height());
    if (!from || !to || *from < 0 || *to < *from)
        return std::nullopt;
    // The line the last point falls on counts whole.
    const QTextBlock block = m_textView->document()->findBlock(int(*to));
    // A block's length includes its separator, so a block at 40 with length 11 ends at 50.
    const qsizetype end = block.isValid() ? block.position() + block.length() - 1 : *to;
    return Range{*from, std::max(end, *to) - *from};
}

QList<std::pair<ScreenplayElement, qsizetype>> NativeAuthorColorsOverlay::lines(Range range)
{
    m_examined = 0;
    QList<std::pair<ScreenplayElement, qsizetype>> found;
    if (m_elements.isEmpty())
        return found;
    qsizetype lo = 0;
    qsizetype hi = m_elements.size();
    // Finds the first line whose end reaches the range. With starts 0, 4, 5 and sizes 3, 0, 5, the
    // range from 4 to 5 skips the first line, which ends at 3, and the loop below takes the other
    // two, since a line starting exactly at the range's end counts.
    while (lo < hi) {
        ++m_examined;
        const qsizetype mid = (lo + hi) / 2;
        if (m_starts[mid] + m_elements[mid].text().size() < range.location)
            lo = mid + 1;
        else
            hi = mid;
    }
    for (qsizetype i = lo; i < m_elements.size() && m_starts[i] <= range.location + range.length; ++i) {
        ++m_examined;
        found.append({m_elements[i], m_starts[i]});
    }
    return found;
}

QList<ScreenplayElement> NativeAuthorColorsOverlay::unread(Range range)
{
    QList<ScreenplayElement> missing;
    for (const auto& [element, start] : lines(range)) {
        const auto stored = m_store.constFind(element.id());
        // Colouring made for an earlier text counts as missing, which is the same test paintEvent
        // uses to leave a line untinted.
        if (stored == m_store.cend() || !sameUnits(stored->text, element.text()))
            missing.append(element);
    }
    return missing;
}

void NativeAuthorColorsOverlay::update(const QList<Line>& lines)
{
    m_invalidated.clear();
    QRectF dirty;
    for (const Line& line : lines) {
        const auto stored = m_store.constFind(line.id);
        // Colouring that says nothing new causes no redraw and keeps the cached rectangles.
        if (stored != m_store.cend() && sameUnits(stored->text, line.text) && stored->runs == line.runs)
            continue;
        m_store.insert(line.id, {line.text, line.runs});
        // The cached rectangles are matched to runs by index, and paintEvent checks them only by
        // position and width, so new runs must drop them here.
        m_geometry.remove(line.id);
        ++m_recoloured;
        // Colouring for an id not among the elements is stored all the same, but there is nothing
        // to redraw for it.
        for (qsizetype i = 0; i < m_elements.size(); ++i) {
            if (m_elements[i].id() != line.id)
                continue;
            if (const auto r = rectOfLine(i))
                dirty = dirty.isNull() ? *r : dirty.united(*r);
            break;
        }
    }
    if (!dirty.isNull())
        invalidate(dirty.toAlignedRect());
}

// Forgets the colouring but keeps the elements and their starts, so the repaint clears the tints
// and unread then reports every line it is asked about.
void NativeAuthorColorsOverlay::reset()
{
    m_store.clear();
    m_geometry.clear();
    m_invalidated.clear();
    invalidate(rect());
}

void NativeAuthorColorsOverlay::paintEvent(QPaintEvent* event)
{
    m_filled.clear();
    if (!m_textView || !m_textView->layoutManager() || !m_textView->document())
        return;
    const qsizetype length = m_textView->textLength();
    const QRect dirty = event->rect();
    const auto from = positionAt(dirty.top());
    const auto to = positionAt(dirty.bottom());
    if (!from || !to)
        return;
    QPainter painter(this);
    const double width = this->width();
    for (const auto& [element, start] : lines(Range{*from, std::max<qsizetype>(*to - *from, 0)})) {
        const auto stored = m_store.constFind(element.id());
        // The offsets of runs belong to the stored text, so on a newer text they would tint the
        // wrong characters.
        if (stored == m_store.cend() || !sameUnits(stored->text, element.text()))
            continue;
        // The rectangle of the line's first character shows whether the line has moved. If it and
        // the overlay's width are as before, the cached rectangles still hold; without it, they
        // are computed at each painting and not kept.
        QRectF fragment;
        if (start < length) {
            if (const auto first = NativeTextGeometry::fragments(*m_textView, start, start + 1);
                first && !first->isEmpty())
                fragment = first->first();
        }
        QList<QList<QRectF>> rects;
        const auto cached = m_geometry.constFind(element.id());
        if (cached != m_geometry.cend() && !fragment.isEmpty() && cached->fragment == fragment
            && std::abs(cached->width - width) < 0.5) {
            rects = cached->rects;
        } else {
            ++m_runRectsComputed;
            for (const Run& run : stored->runs) {
                QList<QRectF> list;
                if (run.from < run.to && start + run.to <= length) {
                    if (const auto parts = NativeTextGeometry::fragments(*m_textView, start + run.from, start + run.to))
                        list = *parts;
                }
                // A run that is empty or reaches past the text still adds an empty list, so that
                // rects[k] stays the geometry of runs[k].
                rects.append(list);
            }
            if (!fragment.isEmpty())
                m_geometry.insert(element.id(), {fragment, width, rects});
            else
                m_geometry.remove(element.id());
        }
        for (qsizetype k = 0; k < stored->runs.size() && k < rects.size(); ++k) {
            QColor tint = stored->runs[k].color;
            QColor bar = tint;
            tint.setAlphaF(0.16f);
            bar.setAlphaF(0.7f);
            for (const QRectF& r : rects[k]) {
                painter.fillRect(r, tint);
                // The stronger bar covers the bottom two units of the tinted rectangle.
                painter.fillRect(QRectF(r.left(), r.bottom() - 2, r.width(), 2), bar);
                m_filled.append(r);
            }
        }
    }
}
