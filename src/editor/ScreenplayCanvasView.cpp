/*
 * Sizes the canvas, places the text view on it and paints the area around it. A layout pass works
 * in points, taking the visible width from the enclosing scroll area and the height from the text
 * view, and turns them into pixels with the scale. It then compares each result with the current
 * state and repaints only when something differs. Layout runs inside a programmatic scroll bracket
 * of the session, if there is one, so the scrolling it causes can be told from the writer's own.
 */
#include "editor/ScreenplayCanvasView.h"

#include "editor/ScreenplayEditorSession.h"
#include "editor/ScreenplayTextView.h"
#include "layout/ScreenplayFormatting.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <cmath>

namespace {

constexpr qreal pageWidth = 612;

// The scroll area is not the direct parent, because QScrollArea puts its widget inside a viewport,
// so the search climbs the chain. It gives null when the canvas stands outside a scroll area.
QScrollArea* enclosingScrollArea(const QWidget* widget)
{
    for (QWidget* parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(parent))
            return area;
    }
    return nullptr;
}

} // namespace

ScreenplayCanvasView::ScreenplayCanvasView(ScreenplayTextView* textView, QWidget* parent)
    : QWidget(parent)
    , m_textView(textView)
{
    // paintEvent fills the whole rectangle, so Qt need not erase the background first. A paint
    // that left part of it bare would show stale pixels.
    setAttribute(Qt::WA_OpaquePaintEvent);
    textView->setParent(this);
    // Changing a widget's parent hides it, so it has to be shown again.
    textView->show();
    updateLayout();
}

void ScreenplayCanvasView::updateLayout()
{
    ScreenplayEditorSession* session = m_textView ? m_textView->session() : nullptr;
    if (!session) {
        layOutCanvas();
        return;
    }
    // Resizing the canvas can move the scroll bars. The begin and end calls must stay paired
    // around the layout, and the viewport top is recorded only afterwards, when positions are
    // final.
    session->beginProgrammaticScroll();
    layOutCanvas();
    session->endProgrammaticScroll();
    session->recordViewportTop();
}

void ScreenplayCanvasView::layOutCanvas()
{
    if (!m_textView)
        return;
    const qreal scale = m_textView->scale();
    qreal canvasWidth;
    if (QScrollArea* area = enclosingScrollArea(this)) {
        const qreal visible = area->viewport()->width() / scale;
        // The half point absorbs rounding from the division by the scale: 611.6 visible points
        // still count as a full page, so no horizontal scroll bar appears for a sliver.
        const bool wide = visible + 0.5 >= pageWidth;
        const Qt::ScrollBarPolicy policy = wide ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
        if (area->horizontalScrollBarPolicy() != policy)
            area->setHorizontalScrollBarPolicy(policy);
        if (wide && area->horizontalScrollBar()->value() != 0)
            area->horizontalScrollBar()->setValue(0);
        canvasWidth = std::max(visible, pageWidth);
    } else {
        canvasWidth = std::max(width() / scale, pageWidth);
    }
    m_logicalWidth = canvasWidth;
    const qreal height = m_textView->logicalSize().height();
    const NativeEditorViewMode mode = m_textView->viewMode();
    const qreal centred = std::max(std::floor((canvasWidth - pageWidth) / 2), 0.0);

    qreal x = 0;
    qreal width = canvasWidth;
    // Both placements start the text column at the same spot on the canvas. With 900 points
    // visible, `centred` is 144: page view moves the view to 144 and insets by 108, the other
    // modes stay at 0 and inset by 252.
    QPointF inset(centred + 108, mode == NativeEditorViewMode::Speed ? 36 : 72);
    if (mode == NativeEditorViewMode::Page) {
        x = centred;
        width = pageWidth;
        inset = QPointF(108, 72);
    }
    bool changed = false;
    // Width rounds down so the canvas never outgrows the viewport by a pixel; height rounds up so
    // the last line is not cut.
    const QSize pixels(int(std::floor(canvasWidth * scale)), int(std::ceil(height * scale)));
    if (size() != pixels) {
        resize(pixels);
        changed = true;
    }
    const bool pageColour = mode != NativeEditorViewMode::Page;
    if (pageColour != m_pageColour) {
        m_pageColour = pageColour;
        changed = true;
    }
    if (m_textView->logicalSize().width() != width) {
        m_textView->setLogicalSize(QSizeF(width, height));
        changed = true;
    }
    const QPoint origin(int(std::round(x * scale)), 0);
    if (m_textView->pos() != origin) {
        m_textView->move(origin);
        changed = true;
    }
    if (m_textView->textContainerInset() != inset) {
        m_textView->setTextContainerInset(inset);
        changed = true;
    }
    if (changed) {
        update();
        m_textView->viewport()->update();
        if (ScreenplayEditorSession* session = m_textView->session())
            session->updateRulerViewport();
    }
}

void ScreenplayCanvasView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(),
                     m_pageColour ? ScreenplayFormatting::pageBackgroundColor(palette())
                                  : ScreenplayFormatting::canvasBackgroundColor(palette()));
}

void ScreenplayCanvasView::mousePressEvent(QMouseEvent* event)
{
    // A click beside the pages puts the caret where it would land in the text.
    if (m_textView) {
        m_textView->setFocus(Qt::MouseFocusReason);
        // Canvas pixels become the text view's points: at scale 2 with the view at x 288, a click
        // at x 388 lands at 50.
        const QPointF inView = (event->position() - m_textView->pos()) / m_textView->scale();
        const int position = m_textView->positionAt(inView);
        if (position >= 0)
            m_textView->setSelectedRange({position, 0});
    }
    QWidget::mousePressEvent(event);
}

void ScreenplayCanvasView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        update();
}
