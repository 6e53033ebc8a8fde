/*
 * Scrolls and magnifies the editor's canvas, converting between points of the content and pixels
 * of the scroll bars. The text view's scale is the single source of the magnification, so nothing
 * is stored here that could drift from it. Size changes of the viewport are passed on through a
 * callback.
 */
#include "editor/ScreenplayEditorScrollView.h"

#include "editor/ScreenplayCanvasView.h"
#include "editor/ScreenplayTextView.h"

#include <QResizeEvent>
#include <QScrollBar>

ScreenplayEditorScrollView::ScreenplayEditorScrollView(QWidget* parent)
    : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    // The text inside takes the keyboard and scrolls the page; the area itself is no stop for Tab.
    setFocusPolicy(Qt::NoFocus);
    // The canvas keeps the size it sets itself instead of being stretched to the viewport.
    setWidgetResizable(false);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

ScreenplayCanvasView* ScreenplayEditorScrollView::canvas() const
{
    return qobject_cast<ScreenplayCanvasView*>(widget());
}

qreal ScreenplayEditorScrollView::magnification() const
{
    const ScreenplayCanvasView* view = canvas();
    return view && view->textView() ? view->textView()->scale() : 1;
}

void ScreenplayEditorScrollView::setMagnification(qreal magnification, const QPointF& centre)
{
    ScreenplayCanvasView* view = canvas();
    if (!view || !view->textView())
        return;
    // Where the centre stands now, in viewport pixels, taken before the scale changes. With centre
    // y 1000, magnification 1 and the bar at 800 it is 200; at magnification 2 the bar then goes
    // to 2000 - 200 = 1800.
    const QPointF inViewport =
        centre * this->magnification() - QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
    view->textView()->setScale(magnification);
    // Must come before the bars are set, because a scroll bar clamps a value to the range it has
    // at that moment.
    view->updateLayout();
    horizontalScrollBar()->setValue(int(std::round(centre.x() * magnification - inViewport.x())));
    verticalScrollBar()->setValue(int(std::round(centre.y() * magnification - inViewport.y())));
}

QRectF ScreenplayEditorScrollView::documentVisibleRect() const
{
    const qreal scale = magnification();
    return QRectF(horizontalScrollBar()->value() / scale, verticalScrollBar()->value() / scale,
                  viewport()->width() / scale, viewport()->height() / scale);
}

void ScreenplayEditorScrollView::scrollToPoint(const QPointF& point)
{
    const qreal scale = magnification();
    horizontalScrollBar()->setValue(int(std::round(point.x() * scale)));
    verticalScrollBar()->setValue(int(std::round(point.y() * scale)));
}

void ScreenplayEditorScrollView::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    const QSize size = viewport()->size();
    const bool wider = std::abs(size.width() - m_lastViewportSize.width()) > 0;
    const bool taller = std::abs(size.height() - m_lastViewportSize.height()) > 0;
    m_lastViewportSize = size;
    if ((wider || taller) && m_viewportSizeChanged)
        m_viewportSizeChanged();
}
