/*
 * Draws an inch ruler whose marks begin at the left edge of a followed page. Event filters on the
 * page and the widgets around it report moves and resizes, which recompute the page's offset, as
 * does a resize of the ruler itself. A repaint is asked for when the offset or the scale has
 * changed.
 */
#include "window/titlepage/TitlePageRulerView.h"

#include "layout/TitlePageRuler.h"

#include <QEvent>
#include <QPainter>

TitlePageRulerView::TitlePageRulerView(QWidget* parent)
    : QWidget(parent)
{
    setFixedHeight(23);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
}

void TitlePageRulerView::setScale(double scale)
{
    if (m_scale == scale)
        return;
    m_scale = scale;
    update();
}

void TitlePageRulerView::follow(QWidget* page)
{
    m_page = page;
    // The page moves within its canvas (a zoom), and the canvas within the scroll area (a scroll).
    for (QWidget* moving = page; moving && moving != window(); moving = moving->parentWidget()) {
        moving->installEventFilter(this);
        // Stops below the first ancestor that also holds the ruler: moving that one shifts page
        // and ruler together.
        if (moving->parentWidget() && moving->parentWidget()->isAncestorOf(this))
            break;
    }
    refreshPageLeft();
}

bool TitlePageRulerView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
        refreshPageLeft();
    return QWidget::eventFilter(watched, event);
}

void TitlePageRulerView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    refreshPageLeft();
}

void TitlePageRulerView::refreshPageLeft()
{
    // Stays empty without a page, or once QPointer has cleared a destroyed one.
    std::optional<double> left;
    if (m_page)
        left = m_page->mapToGlobal(QPoint(0, 0)).x() - mapToGlobal(QPoint(0, 0)).x();
    if (left == m_pageLeft)
        return;
    m_pageLeft = left;
    update();
}

void TitlePageRulerView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    TitlePageRuler::paint(painter, QSizeF(size()), m_scale, palette().color(QPalette::PlaceholderText), m_pageLeft);
}
