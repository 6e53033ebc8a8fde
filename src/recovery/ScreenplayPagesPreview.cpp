/*
 * Shows a page drawing in a scrollable, zoomable viewport. The scroll bars hold view pixels at the
 * current magnification; dividing by it gives drawing points, which visibleBounds and painting
 * use. Whatever changes the drawing, the magnification or the viewport size must therefore call
 * updateScrollBars before relying on scroll values. Wheel and pinch zooming both go through
 * setMagnification, which enforces the limits.
 */
#include "recovery/ScreenplayPagesPreview.h"

#include "recovery/PrintViewPageDrawing.h"

#include <QNativeGestureEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

ScreenplayPagesPreview::ScreenplayPagesPreview(ScreenplayPageDrawingMaker makeDrawing, QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_makeDrawing(makeDrawing ? std::move(makeDrawing) : ScreenplayPageDrawingMaker(&PrintViewPageDrawing::make))
{
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // No horizontal scroller; a wider drawing still scrolls sideways with the wheel or trackpad.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // paintEvent fills the whole viewport itself, so Qt needn't clear it first.
    viewport()->setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);
    // Starts with the drawing of an empty script, so there are pages to show before setElements is
    // called.
    m_drawing = m_makeDrawing({});
    updateScrollBars();
}

ScreenplayPagesPreview::~ScreenplayPagesPreview() = default;

void ScreenplayPagesPreview::setElements(const QList<ScreenplayElement>& elements)
{
    // An equal list keeps the present drawing, and with it the reader's scroll position; a
    // different one starts again at the top.
    if (m_drawing && m_drawing->elements() == elements)
        return;
    m_drawing = m_makeDrawing(elements);
    updateScrollBars();
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    viewport()->update();
}

void ScreenplayPagesPreview::setMagnification(double magnification)
{
    const double clamped = std::clamp(magnification, minimumMagnification, maximumMagnification);
    if (clamped == m_magnification)
        return;
    // The point at the top of the view stays there.
    const double top = verticalScrollBar()->value() / m_magnification;
    m_magnification = clamped;
    // The range has to be renewed before the value is set, as a scroll bar clamps to its range.
    // Going from 1.0 to 2.0 moves a value of 300 to 600, which the old range might cut off.
    updateScrollBars();
    verticalScrollBar()->setValue(int(std::lround(top * m_magnification)));
    viewport()->update();
}

double ScreenplayPagesPreview::centredOriginX(double documentWidth, double boundsWidth, double scrolledX)
{
    // A negative origin centres a narrow drawing: 612 points in a view 1000 points wide gives
    // -194, which paintEvent turns into a 194-point left margin. A drawing at least as wide as the
    // view uses the scrolled position.
    return documentWidth < boundsWidth ? (documentWidth - boundsWidth) * 0.5 : scrolledX;
}

QRectF ScreenplayPagesPreview::visibleBounds() const
{
    const double width = viewport()->width() / m_magnification;
    const double height = viewport()->height() / m_magnification;
    const double documentWidth = m_drawing ? m_drawing->size().width() : 0;
    const double x = centredOriginX(documentWidth, width, horizontalScrollBar()->value() / m_magnification);
    return {x, verticalScrollBar()->value() / m_magnification, width, height};
}

void ScreenplayPagesPreview::updateScrollBars()
{
    const QSizeF size = m_drawing ? m_drawing->size() * m_magnification : QSizeF();
    const QSize view = viewport()->size();
    // Rounded up so that the last fraction of a pixel can be reached; a drawing that fits gets an
    // empty range.
    horizontalScrollBar()->setRange(0, std::max(0, int(std::ceil(size.width())) - view.width()));
    horizontalScrollBar()->setPageStep(view.width());
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setRange(0, std::max(0, int(std::ceil(size.height())) - view.height()));
    verticalScrollBar()->setPageStep(view.height());
    verticalScrollBar()->setSingleStep(20);
}

void ScreenplayPagesPreview::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    // The colour under the pages: the window's, a step darker.
    painter.fillRect(viewport()->rect(), palette().color(QPalette::Window).darker(135));
    if (!m_drawing)
        return;
    const QRectF bounds = visibleBounds();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Scaling comes first so that the translation is in drawing points, the unit of bounds.
    painter.scale(m_magnification, m_magnification);
    painter.translate(-bounds.x(), -bounds.y());
    painter.setClipRect(QRectF(QPointF(0, 0), m_drawing->size()).intersected(bounds));
    m_drawing->draw(painter, bounds);
}

void ScreenplayPagesPreview::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void ScreenplayPagesPreview::wheelEvent(QWheelEvent* event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        // The exponential makes equal turns zoom by equal ratios, and opposite turns cancel out: a
        // usual notch of 120 gives about 1.2 times, and -120 undoes it unless a limit was hit.
        setMagnification(m_magnification * std::pow(1.0015, event->angleDelta().y()));
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

bool ScreenplayPagesPreview::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::NativeGesture) {
        const auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            // The gesture's value is the change since the last event, so 0.1 enlarges by a tenth.
            setMagnification(m_magnification * (1.0 + gesture->value()));
            return true;
        }
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void ScreenplayPagesPreview::scrollContentsBy(int, int)
{
    // paintEvent reads the position from the scroll bars, so a full repaint is enough and the
    // deltas go unused.
    viewport()->update();
}
