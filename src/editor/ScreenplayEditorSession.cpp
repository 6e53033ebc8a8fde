/*
 * Turns caret, scroll, zoom and mode events into the page number, ruler position and selected
 * element that a window's controls show. Caret acts and scrolls raise flags, and one delayed flush
 * settles whether the page follows the caret or the viewport. The display toggles and the view
 * mode are stored and signalled if changed, then passed to the text view. attach() supplies the
 * views; they are held weakly, so methods check them before use.
 */
#include "editor/ScreenplayEditorSession.h"

#include "editor/ScreenplayCanvasView.h"
#include "editor/ScreenplayEditorScrollView.h"
#include "editor/ScreenplayTextView.h"
#include "layout/ScreenplayFormatting.h"
#include "model/ScreenplayElement.h"

#include <QScrollBar>
#include <QTimer>

#include <cmath>

namespace {

// Halves go away from zero: 1.125 gives 1.25 and -0.375 gives -0.5.
double quarter(double value)
{
    return std::round(value * 4) / 4;
}

// A missing, infinite or NaN value gives the type's metric. A value above 8.5 is scaled by 2/13,
// so 13 becomes 2 and 39 becomes 6, while 8.5 itself is kept.
double ownValue(std::optional<double> value, double fallback)
{
    if (!value || !std::isfinite(*value))
        return fallback;
    return *value > 8.5 ? *value * 2.0 / 13.0 : *value;
}

double topInset(NativeEditorViewMode mode)
{
    return mode == NativeEditorViewMode::Speed ? 36 : 72;
}

} // namespace

ScreenplayRulerGeometry ScreenplayRulerGeometry::normalized(double indent, double width, double first)
{
    ScreenplayRulerGeometry geometry;
    // The order matters: the width's limit uses the indent already rounded, and the first line's
    // limit uses the width already rounded. An indent of 5.4 becomes 5.25, which leaves a width of
    // 6 only 0.75, and a first-line indent of 1 is then cut to 0.75. The inner std::max calls keep
    // each upper bound from falling below its lower one, which std::clamp requires.
    geometry.indentLeft = indent < 0 ? 0 : quarter(std::min(indent, 5.25));
    geometry.elementWidth = quarter(std::clamp(width, 0.75, std::max(0.75, 6 - geometry.indentLeft)));
    geometry.firstLineIndent = quarter(std::clamp(first, -0.5, std::max(-0.5, geometry.elementWidth)));
    return geometry;
}

ScreenplayRulerGeometry ScreenplayRulerGeometry::of(const ScreenplayElement& element)
{
    const ScreenplayFormatting::ElementMetrics m = ScreenplayFormatting::metrics(element.type());
    return normalized(ownValue(element.indentLeft(), m.indentLeft), ownValue(element.elementWidth(), m.width),
                      ownValue(element.firstLineIndent(), m.firstLineIndent));
}

ScreenplayRulerGeometry ScreenplayRulerGeometry::ofType(ElementType type)
{
    const ScreenplayFormatting::ElementMetrics m = ScreenplayFormatting::metrics(type);
    return normalized(m.indentLeft, m.width, m.firstLineIndent);
}

std::optional<int> ScreenplayPageInView::page(double visibleTop, double visibleBottom, double containerOriginY,
                                              NativeEditorViewMode mode, int pageCount)
{
    // The stride is the distance from one page top to the next, and the height is the part that
    // counts as page. In Page mode they differ by 24, a gap that belongs to neither page. The
    // margin is how far the first page's top lies above the container's origin.
    double stride = 792;
    double margin = 72;
    double height = 792;
    switch (mode) {
    case NativeEditorViewMode::Normal:
        break;
    case NativeEditorViewMode::Page:
        stride = 816;
        break;
    case NativeEditorViewMode::Speed:
        stride = 648;
        margin = 0;
        height = 648;
        break;
    case NativeEditorViewMode::BeatBoard:
        return std::nullopt;
    }
    const double top = visibleTop - containerOriginY;
    // A bottom above the top is treated as equal to it, so the range is never inverted.
    const double bottom = std::max(top, visibleBottom - containerOriginY);
    const int n = std::max(pageCount, 1);
    const auto index = [&](double y) { return std::clamp(int(std::floor((y + margin) / stride)), 0, n - 1); };
    const int first = index(top);
    // Only pages from the one at the top edge to the one at the bottom edge are compared. In Page
    // mode, with the origin at 72 and 600 to 1400 visible, the range is 528 to 1328: the first
    // page shows 720 - 528 = 192, the second 1328 - 744 = 584, and the result is 2.
    const int last = std::max(first, index(bottom));
    int best = first;
    double bestOverlap = 0;
    for (int p = first; p <= last; ++p) {
        const double pageTop = stride * p - margin;
        const double overlap = std::min(bottom, pageTop + height) - std::max(top, pageTop);
        // If the viewport lies wholly in a gap no overlap is positive, and the page found at the
        // top edge stands.
        if (overlap > bestOverlap) {
            bestOverlap = overlap;
            best = p;
        }
    }
    return best + 1;
}

ScreenplayEditorSession::ScreenplayEditorSession(QObject* parent)
    : QObject(parent)
    , m_schedule([this](int milliseconds, std::function<void()> action) {
        // With the session as context, a pending action is dropped when the session is destroyed.
        QTimer::singleShot(milliseconds, this, std::move(action));
    })
{}

ScreenplayTextView* ScreenplayEditorSession::textView() const
{
    return m_textView;
}

ScreenplayEditorScrollView* ScreenplayEditorSession::scrollView() const
{
    return m_scrollView;
}

void ScreenplayEditorSession::attach(ScreenplayTextView* textView, ScreenplayEditorScrollView* scrollView)
{
    // Without this, the scroll bar of a view attached earlier would go on moving this session's
    // page indicator.
    QObject::disconnect(m_scrollObserver);
    m_textView = textView;
    m_scrollView = scrollView;
    if (m_textView)
        m_textView->setForwardOnlyActive(m_forwardOnlyActive);
    // Taken before the bar is connected, so the first scroll is measured from where the new view
    // stands; with no scroll view the recorded top is cleared.
    recordViewportTop();
    if (m_scrollView) {
        m_scrollObserver = connect(m_scrollView->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
            viewportScrolled();
            updateRulerViewport();
        });
    }
    selectionDidChange();
    // Runs once control is back in the event loop, so the ruler also picks up positions the caller
    // sets just after attaching.
    QTimer::singleShot(0, this, &ScreenplayEditorSession::updateRulerViewport);
}

void ScreenplayEditorSession::recordViewportTop()
{
    m_lastViewportTop = m_scrollView ? std::optional<double>(m_scrollView->documentVisibleRect().top()) : std::nullopt;
}

// The source switches to the caret at once, but the page number itself arrives through
// updatePageLocation().
void ScreenplayEditorSession::caretDidAct()
{
    m_pageSource = PageSource::Caret;
    m_caretActed = true;
    schedulePageFlush();
}

void ScreenplayEditorSession::viewportScrolled()
{
    if (!m_scrollView)
        return;
    const double top = m_scrollView->documentVisibleRect().top();
    if (m_lastViewportTop && std::abs(*m_lastViewportTop - top) <= 0.01)
        return;
    // Recorded for the editor's own scrolls too, so the writer's next scroll is compared with the
    // place they ended at.
    m_lastViewportTop = top;
    if (m_programmaticScrolls == 0) {
        m_scrolled = true;
        schedulePageFlush();
    }
}

void ScreenplayEditorSession::schedulePageFlush()
{
    if (m_pageFlushScheduled)
        return;
    // Further events before the flush join the one already pending.
    m_pageFlushScheduled = true;
    // A scheduler given through setScheduler() may run the action after the session is gone, so
    // the action checks for that.
    QPointer<ScreenplayEditorSession> self(this);
    m_schedule(16, [self] {
        if (self)
            self->flushPage();
    });
}

void ScreenplayEditorSession::flushPage()
{
    // Cleared before any signal goes out, so that a slot which causes new activity can schedule
    // another flush.
    m_pageFlushScheduled = false;
    if (m_caretActed) {
        m_caretActed = false;
        // The scroll is discarded, not postponed: a caret act often scrolls the text into view,
        // and that must not hand the indicator to the viewport.
        m_scrolled = false;
        return;
    }
    if (m_scrolled) {
        m_scrolled = false;
        m_pageSource = PageSource::Scroll;
        showPageInView();
    }
}

std::optional<int> ScreenplayEditorSession::textViewPageInView() const
{
    if (!m_textView || !m_scrollView)
        return std::nullopt;
    const QRectF visible = m_scrollView->documentVisibleRect();
    // The text view's position in the canvas is in pixels, while the visible rectangle is in
    // points. At y 40 and scale 2 the offset is 20 points.
    const double offset = m_textView->y() / m_textView->scale();
    return m_textView->pageInView(visible.top() - offset, visible.bottom() - offset);
}

void ScreenplayEditorSession::showPageInView()
{
    if (m_viewMode == NativeEditorViewMode::BeatBoard)
        return;
    if (const std::optional<int> page = textViewPageInView(); page && *page != m_currentPage) {
        m_currentPage = *page;
        Q_EMIT pageLocationChanged();
    }
}

void ScreenplayEditorSession::updatePageLocation(int current, int total)
{
    const int pages = std::max(total, 1);
    int page = current;
    // While the writer is scrolling, a new page count must not pull the indicator back: with the
    // caret on page 3 and page 7 in view, 7 is kept. The caller's page serves when no page in view
    // can be found.
    if (m_pageSource == PageSource::Scroll) {
        if (const std::optional<int> inView = textViewPageInView())
            page = *inView;
    }
    page = std::max(page, 1);
    if (page != m_currentPage || pages != m_totalPages) {
        m_currentPage = page;
        m_totalPages = pages;
        Q_EMIT pageLocationChanged();
    }
}

void ScreenplayEditorSession::selectionDidChange()
{
    if (!m_textView)
        return;
    const ElementTypeWord type = m_textView->currentElementTypeWord();
    const std::optional<qint64> id = m_textView->currentElementID();
    if (type != m_selectedElementType || id != m_selectedElementID) {
        m_selectedElementType = type;
        m_selectedElementID = id;
        Q_EMIT selectedElementChanged();
    }
}

void ScreenplayEditorSession::updateRulerViewport()
{
    if (m_textView && m_scrollView) {
        const double scale = std::max(m_scrollView->magnification(), 0.01);
        const double x =
            m_textView->viewMode() == NativeEditorViewMode::Page ? 0 : m_textView->textContainerOrigin().x() - 108;
        // mapTo() works in pixels, so the point is scaled first. Shifts of up to a quarter pixel
        // are ignored, which spares the ruler needless redraws.
        const double originX = m_textView->mapTo(m_scrollView, QPointF(x * scale, 0)).x();
        bool changed = false;
        if (!m_rulerPageOriginX || std::abs(*m_rulerPageOriginX - originX) > 0.25) {
            m_rulerPageOriginX = originX;
            changed = true;
        }
        if (std::abs(m_rulerPageScale - scale) > 0.001) {
            m_rulerPageScale = scale;
            changed = true;
        }
        if (changed)
            Q_EMIT rulerChanged();
        return;
    }
    // With either view missing, the ruler has no origin and takes its scale from the stored zoom,
    // about 1.333 at 100 percent.
    const double scale = magnification(m_zoom);
    const bool changed = m_rulerPageOriginX.has_value() || std::abs(m_rulerPageScale - scale) > 0.001;
    m_rulerPageOriginX.reset();
    m_rulerPageScale = scale;
    if (changed)
        Q_EMIT rulerChanged();
}

void ScreenplayEditorSession::setElementType(const ElementTypeWord& type)
{
    if (m_textView)
        m_textView->setCurrentElementType(type);
    // Compared after the text view has been told: if that call already brought the new type in
    // through selectionDidChange(), no second signal is sent.
    if (type != m_selectedElementType) {
        m_selectedElementType = type;
        Q_EMIT selectedElementChanged();
    }
    // The keys go back to the text, unless the board hides it.
    if (m_textView && m_viewMode != NativeEditorViewMode::BeatBoard)
        m_textView->setFocus();
}

void ScreenplayEditorSession::setScriptAssistEnabled(bool enabled)
{
    if (enabled != m_scriptAssistEnabled) {
        m_scriptAssistEnabled = enabled;
        Q_EMIT displayOptionsChanged();
    }
    // Told even when the value is unchanged, so a repeated call brings a view that differs back
    // into line.
    if (m_textView) {
        m_textView->setScriptAssistEnabled(enabled);
        m_textView->refreshScriptAssist();
    }
}

void ScreenplayEditorSession::setShowsScriptNotes(bool shows)
{
    if (shows != m_showsScriptNotes) {
        m_showsScriptNotes = shows;
        Q_EMIT displayOptionsChanged();
    }
    if (m_textView) {
        m_textView->setShowsScriptNotes(shows);
        m_textView->viewport()->update();
    }
}

void ScreenplayEditorSession::setForwardOnlyActive(bool active)
{
    if (active != m_forwardOnlyActive) {
        m_forwardOnlyActive = active;
        Q_EMIT displayOptionsChanged();
    }
    if (m_textView)
        m_textView->setForwardOnlyActive(active);
}

void ScreenplayEditorSession::setViewMode(NativeEditorViewMode mode)
{
    // The text view's own mode is preferred, since the scroll position read next belongs to the
    // layout it is showing. Both must be read before the switch.
    const NativeEditorViewMode old = m_textView ? m_textView->viewMode() : m_viewMode;
    const bool hasOrigin = m_scrollView;
    const QPointF origin = m_scrollView ? m_scrollView->documentVisibleRect().topLeft() : QPointF();
    if (mode != m_viewMode) {
        m_viewMode = mode;
        Q_EMIT viewModeChanged();
    }
    if (m_textView) {
        m_textView->setViewMode(mode);
        // Counted from here to endProgrammaticScroll(), so that scrolling caused by the new layout
        // is not taken for the writer's. The two calls must stay paired, or later scrolls would be
        // misjudged.
        beginProgrammaticScroll();
        m_textView->updatePageGeometry(m_totalPages, true);
        if (m_scrollView && m_scrollView->canvas())
            m_scrollView->canvas()->updateLayout();
        m_textView->viewport()->update();
        // The board hides the text: the keys go to what the window shows in its place.
        if (mode != NativeEditorViewMode::BeatBoard)
            m_textView->setFocus();
        // From Page to Speed a top of 500 becomes 500 - 72 + 36 = 464, and a top of 20 would fall
        // below zero and becomes 0.
        if (old != mode && hasOrigin && m_scrollView) {
            // The text at the top of the window stays in place across the switch.
            const double y = std::max(0.0, origin.y() - topInset(old) + topInset(mode));
            m_scrollView->scrollToPoint(QPointF(origin.x(), y));
            updateRulerViewport();
        }
        endProgrammaticScroll();
    }
    recordViewportTop();
}

void ScreenplayEditorSession::setZoom(double zoom)
{
    const double z = std::clamp(zoom, 75.0, 300.0);
    if (std::abs(z - m_zoom) > 0.001) {
        m_zoom = z;
        Q_EMIT zoomChanged();
    }
    if (m_scrollView) {
        // The middle of the visible part is the fixed point, and the magnification is applied even
        // if the zoom is unchanged.
        m_scrollView->setMagnification(magnification(m_zoom), m_scrollView->documentVisibleRect().center());
        updateRulerViewport();
    }
}

void ScreenplayEditorSession::setBeatBoardZoom(double zoom)
{
    if (zoom == m_beatBoardZoom)
        return;
    m_beatBoardZoom = zoom;
    Q_EMIT beatBoardZoomChanged();
}

void ScreenplayEditorSession::setShowsRuler(bool shows)
{
    if (shows == m_showsRuler)
        return;
    m_showsRuler = shows;
    Q_EMIT barsChanged();
}

void ScreenplayEditorSession::setShowsSceneStrip(bool shows)
{
    if (shows == m_showsSceneStrip)
        return;
    m_showsSceneStrip = shows;
    Q_EMIT barsChanged();
}

ScreenplayRulerGeometry ScreenplayEditorSession::selectedGeometry() const
{
    // Looks the element up by id on each call, so its current values are read. With no selection,
    // no text view or an id no longer in the list, the type's own metrics are used.
    if (m_selectedElementID && m_textView) {
        for (const ScreenplayElement& element : m_textView->documentElements()) {
            if (element.id() == *m_selectedElementID)
                return ScreenplayRulerGeometry::of(element);
        }
    }
    return ScreenplayRulerGeometry::ofType(m_selectedElementType.value());
}
