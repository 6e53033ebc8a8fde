/*
 * Links a scroll area, a separate position scroller and a zoom slider around one hosted row. Every
 * route that moves or resizes the row ends in updateScroller, which derives the scroller's state
 * from the scroll bar and the hosting view's width. The horizontal scroll bar holds the true
 * position; the scroller only reflects it, except while its knob is being read. Zoom goes out as
 * zoomChanged and comes back through update, which alone reads the row's natural width.
 */
#include "window/NativeSceneTimelineViewport.h"

#include "window/SceneTimelineContainerView.h"

#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>

#include <algorithm>
#include <cmath>

NativeSceneTimelineViewport::NativeSceneTimelineViewport(QWidget* parent)
    : QObject(nullptr)
{
    m_container = new SceneTimelineContainerView(parent);
    setParent(m_container);
    m_hostingView = new QWidget;
    m_hostingView->resize(0, SceneTimelineContainerView::rowHeight);
    // The scroll area takes ownership of the hosting view.
    m_container->scrollView()->setWidget(m_hostingView);

    connect(m_container->positionScroller(), &SceneTimelinePositionScroller::scrolled, this,
            &NativeSceneTimelineViewport::scroll);
    connect(m_container->zoomSlider(), &QSlider::valueChanged, this, &NativeSceneTimelineViewport::changeZoom);
    // The container keeps this callback while this object is its child and may go first, hence the
    // guarded pointer.
    m_container->setDidLayoutControls([self = QPointer<NativeSceneTimelineViewport>(this)] {
        if (self)
            self->reflowForViewportChange();
    });
    connect(m_container->scrollView()->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            &NativeSceneTimelineViewport::clipViewScrolled);
}

double NativeSceneTimelineViewport::visibleWidth() const
{
    return m_container->scrollView()->viewport()->width();
}
double NativeSceneTimelineViewport::documentWidth() const
{
    return m_hostingView->width();
}
double NativeSceneTimelineViewport::horizontalOffset() const
{
    return m_container->scrollView()->horizontalScrollBar()->value();
}

void NativeSceneTimelineViewport::scrollTo(double x)
{
    // The bar takes whole numbers and holds them to its own range, so the hosting view must have
    // its new width before this is called.
    m_container->scrollView()->horizontalScrollBar()->setValue(int(std::lround(x)));
}

double NativeSceneTimelineViewport::fittingWidth() const
{
    return m_fittingWidth;
}

void NativeSceneTimelineViewport::clipViewScrolled()
{
    const double x = horizontalOffset();
    updateScroller();
    // Bar positions are whole numbers, so a move of one already passes the 0.5 threshold, while a
    // report at the last seen position does not bring the scroller up again.
    if (std::abs(x - m_lastObservedHorizontalOffset) > minimumMovement) {
        m_lastObservedHorizontalOffset = x;
        m_container->showPositionScrollerTemporarily();
    }
}

void NativeSceneTimelineViewport::update(QWidget* content, double zoom)
{
    m_zoom = zoom;
    m_container->layoutControls();

    const double visible = visibleWidth();
    const double oldScrollable = documentWidth() - visible;
    // With 400 visible of 1200 and an offset of 200 the fraction is 200 / 800 = 0.25; if the row
    // grows to 2000, the new offset is 0.25 * 1600 = 400. A row that had no room to scroll starts
    // at 0.
    const double fraction = oldScrollable > 0 ? horizontalOffset() / oldScrollable : 0;

    if (content != m_content) {
        // A replaced row is released without being deleted, and only if nobody has given it
        // another parent meanwhile. The row hosted at present belongs to the hosting view.
        if (m_content && m_content->parent() == m_hostingView)
            m_content->setParent(nullptr);
        m_content = content;
        if (content) {
            content->setParent(m_hostingView);
            // Changing a widget's parent hides it, so it has to be shown again.
            content->show();
        }
    }
    // The row's natural width is read here only: a row that changed before this call keeps its old width
    // until now, so the relative position above is taken from what was shown.
    m_fittingWidth = m_content ? m_content->sizeHint().width() : 0;
    const double fitting = m_fittingWidth;
    if (m_content)
        m_content->setGeometry(0, 0, int(std::ceil(fitting)), SceneTimelineContainerView::rowHeight);
    const double width = std::max(fitting, visible);
    // Only the hosting view is widened to the viewport; a narrow row keeps its natural width at
    // the left.
    m_hostingView->setGeometry(0, 0, int(std::ceil(width)), SceneTimelineContainerView::rowHeight);

    scrollTo(fraction * std::max(width - visible, 0.0));

    // setValue emits valueChanged, and without the flag changeZoom would report this zoom as the
    // writer's. m_zoom keeps the exact number: 1.234 sets the slider to 123 but stays 1.234.
    m_settingSlider = true;
    m_container->zoomSlider()->setValue(int(std::lround(zoom * 100)));
    m_settingSlider = false;
    updateScroller();
}

void NativeSceneTimelineViewport::reflowForViewportChange()
{
    const double visible = visibleWidth();
    const double width = std::max(fittingWidth(), visible);
    if (m_hostingView->width() != int(std::ceil(width)))
        m_hostingView->resize(int(std::ceil(width)), SceneTimelineContainerView::rowHeight);
    // A resize keeps the absolute offset where it can, not the relative one. With a row of 1000 at
    // offset 600, a viewport grown from 400 to 700 leaves 300 to scroll, so the offset becomes
    // 300.
    scrollTo(std::clamp(horizontalOffset(), 0.0, std::max(width - visible, 0.0)));
    updateScroller();
}

void NativeSceneTimelineViewport::updateScroller()
{
    const double visible = visibleWidth();
    const double width = std::max(documentWidth(), visible);
    const double scrollable = std::max(width - visible, 0.0);
    const double x = horizontalOffset();
    const double offset = x >= 0 ? std::min(x, scrollable) : 0;
    SceneTimelinePositionScroller* scroller = m_container->positionScroller();
    // With 400 visible of 1600 the knob fills a quarter; an offset of 300 out of 1200 puts it at
    // 0.25. Zero widths give a full knob instead of a division by zero.
    scroller->setKnobProportion(width > 0 ? visible / width : 1);
    scroller->setValue(scrollable > 0 ? offset / scrollable : 0);
    scroller->setEnabled(scrollable > 0);
    if (scrollable <= 0)
        scroller->setAlpha(0);
    scroller->update();
}

void NativeSceneTimelineViewport::scroll(SceneTimelinePositionScroller::Part part)
{
    using Part = SceneTimelinePositionScroller::Part;
    const double visible = visibleWidth();
    const double scrollable = std::max(std::max(documentWidth(), visible) - visible, 0.0);
    const double x = horizontalOffset();
    double target = 0;
    switch (part) {
    case Part::DecrementPage:
        // A page keeps a fifth of the view in sight: 500 visible moves by 400.
        target = x - pageStepShare * visible;
        break;
    case Part::IncrementPage:
        target = x + pageStepShare * visible;
        break;
    case Part::DecrementLine:
        target = x - lineStep;
        break;
    case Part::IncrementLine:
        target = x + lineStep;
        break;
    case Part::Knob:
        // The knob's value must be read before updateScroller runs, which overwrites it from the
        // scroll bar.
        target = scrollable * m_container->positionScroller()->value();
        break;
    }
    scrollTo(std::clamp(target, 0.0, scrollable));
    // Needed even though a moving bar reports itself: when the rounded position is unchanged the
    // bar emits nothing, and the knob must still return to the true position.
    updateScroller();
    m_container->showPositionScrollerTemporarily();
}

void NativeSceneTimelineViewport::changeZoom()
{
    if (m_settingSlider)
        return;
    // The slider counts in percent, so 150 is a zoom of 1.5. The row keeps its width until update
    // is called.
    m_zoom = m_container->zoomSlider()->value() / 100.0;
    Q_EMIT zoomChanged(m_zoom);
}
