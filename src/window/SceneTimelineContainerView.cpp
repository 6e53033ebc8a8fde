/*
 * Lays out the scrolling row with the position scroller and zoom slider beneath it, and runs the
 * scroller's show, wait and fade cycle. A movement sets the scroller to full alpha and restarts a
 * single-shot timer; its timeout starts an animation that writes falling alpha values into the
 * scroller. Scrolling and zooming themselves are left to whoever uses the child widgets through
 * the accessors.
 */
#include "window/SceneTimelineContainerView.h"

#include "window/SceneTimelinePositionScroller.h"

#include <QScrollArea>
#include <QSlider>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>

SceneTimelineContainerView::SceneTimelineContainerView(QWidget* parent)
    : QWidget(parent)
{
    m_scrollView = new QScrollArea(this);
    m_scrollView->setFrameShape(QFrame::NoFrame);
    // The chips inside take the keyboard (the area scrolls to the one Tab reaches); the area is no stop.
    m_scrollView->setFocusPolicy(Qt::NoFocus);
    m_scrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The row widget keeps its own size, so it can be wider than the view and scroll.
    m_scrollView->setWidgetResizable(false);
    m_scrollView->setAutoFillBackground(false);
    m_scrollView->viewport()->setAutoFillBackground(false);

    m_positionScroller = new SceneTimelinePositionScroller(this);

    m_zoomSlider = new QSlider(Qt::Horizontal, this);
    m_zoomSlider->setRange(int(minimumZoom * 100), int(maximumZoom * 100));
    // 100 hundredths is a zoom of 1.
    m_zoomSlider->setValue(100);
    m_zoomSlider->setSingleStep(10);
    m_zoomSlider->setPageStep(10);
    m_zoomSlider->setTracking(true);
    m_zoomSlider->setTickPosition(QSlider::NoTicks);
    m_zoomSlider->setAccessibleName(tr("Zoom the scene timeline"));
    m_zoomSlider->setAccessibleDescription(tr("Change the proportional width of every scene"));
    m_zoomSlider->setToolTip(tr("Zoom the scene timeline"));

    m_scrollbarHideTimer = new QTimer(this);
    m_scrollbarHideTimer->setSingleShot(true);
    m_scrollbarHideTimer->setInterval(scrollerVisibleMilliseconds);
    connect(m_scrollbarHideTimer, &QTimer::timeout, this, &SceneTimelineContainerView::hidePositionScroller);

    m_fade = new QVariantAnimation(this);
    m_fade->setDuration(scrollerFadeMilliseconds);
    // Only the end is fixed here; hidePositionScroller sets the start for each run.
    m_fade->setEndValue(0.0);
    connect(m_fade, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { m_positionScroller->setAlpha(value.toDouble()); });
}

QSize SceneTimelineContainerView::sizeHint() const
{
    return {240, controlsY + controlsHeight};
}

void SceneTimelineContainerView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutControls();
}

// The slider takes a third of the width up to 96, and the scroller the rest after margins of 10
// and a gap of 8. At width 400 the slider is 96 and the scroller 276, so the slider runs from 294
// to 390. The callback comes last so that it sees the new geometry.
void SceneTimelineContainerView::layoutControls()
{
    const int w = width();
    const int sliderWidth = std::min(std::max(w / 3, 0), 96);
    const int scrollerWidth = std::max(std::max(w - 20, 0) - sliderWidth - 8, 0);
    m_scrollView->setGeometry(0, 0, w, rowHeight);
    m_positionScroller->setGeometry(10, controlsY, scrollerWidth, controlsHeight);
    m_zoomSlider->setGeometry(10 + scrollerWidth + 8, controlsY, sliderWidth, controlsHeight);
    if (m_didLayoutControls)
        m_didLayoutControls();
}

void SceneTimelineContainerView::showPositionScrollerTemporarily()
{
    if (!m_positionScroller->isEnabled()) {
        m_positionScroller->setAlpha(0);
        return;
    }
    // A fade still running would pull the alpha down again after it is set to 1. Starting the
    // timer anew also restarts the wait, so steady movement keeps the scroller visible.
    m_fade->stop();
    m_positionScroller->setAlpha(1);
    m_scrollbarHideTimer->start();
}

void SceneTimelineContainerView::hidePositionScroller()
{
    m_scrollbarHideTimer->stop();
    m_fade->stop();
    // Starting from the present alpha avoids a jump when the scroller is already partly faded.
    m_fade->setStartValue(m_positionScroller->alpha());
    m_fade->start();
}
