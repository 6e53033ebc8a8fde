/*
 * Draws a knob from a position, a proportion and an alpha, and turns mouse input into page or knob
 * signals. knobRect is the one source of the knob's geometry: painting, hit testing and dragging
 * all use it. The setters only store and repaint, without emitting, so a listener can write a
 * position back without causing another signal.
 */
#include "window/SceneTimelinePositionScroller.h"

#include "window/WindowControlsAccessibility.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

SceneTimelinePositionScroller::SceneTimelinePositionScroller(QWidget* parent)
    : QWidget(parent)
{
    WindowControlsAccessibility::install();
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAccessibleName(tr("Scroll the scene timeline"));
    updateClickThrough();
}

void SceneTimelinePositionScroller::setValue(double value)
{
    if (value == m_value)
        return;
    m_value = value;
    update();
}

void SceneTimelinePositionScroller::setKnobProportion(double proportion)
{
    if (proportion == m_knobProportion)
        return;
    m_knobProportion = proportion;
    update();
}

void SceneTimelinePositionScroller::setAlpha(double alpha)
{
    if (alpha == m_alpha)
        return;
    m_alpha = alpha;
    updateClickThrough();
    update();
}

bool SceneTimelinePositionScroller::takesClicks() const
{
    // The small threshold stops clicks just before a fade reaches zero, while painting goes on for
    // any alpha above 0.
    return m_alpha > 0.01 && isEnabled();
}

void SceneTimelinePositionScroller::updateClickThrough()
{
    // A hidden scroller never takes clicks from the row under it.
    setAttribute(Qt::WA_TransparentForMouseEvents, !takesClicks());
}

void SceneTimelinePositionScroller::changeEvent(QEvent* event)
{
    // Enabling or disabling changes takesClicks without passing through setAlpha, so the mouse
    // attribute is refreshed here.
    if (event->type() == QEvent::EnabledChange)
        updateClickThrough();
    QWidget::changeEvent(event);
}

// Value and proportion are stored as given and clamped here. At width 200, proportion 0.25 and
// value 0.5, the track is 196, the length 49, the travel 147 and x 75.5. A proportion of 0.1 would
// give 19.6, raised to 36; a track shorter than 36 is filled whole, leaving no travel.
QRectF SceneTimelinePositionScroller::knobRect() const
{
    const double track = std::max(width() - 2 * knobInset, 0.0);
    const double length = std::min(std::max(std::clamp(m_knobProportion, 0.0, 1.0) * track, knobMinimumLength), track);
    const double travel = std::max(track - length, 0.0);
    const double x = std::clamp(m_value, 0.0, 1.0) * travel + knobInset;
    return {x, height() / 2.0 - knobHeight / 2, length, knobHeight};
}

void SceneTimelinePositionScroller::paintEvent(QPaintEvent*)
{
    if (m_alpha <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(std::clamp(m_alpha, 0.0, 1.0));
    QColor knob = palette().color(QPalette::PlaceholderText);
    knob.setAlphaF(float(knob.alphaF() * (isEnabled() ? 0.78 : 0.32)));
    QPainterPath path;
    path.addRoundedRect(knobRect(), knobHeight / 2, knobHeight / 2);
    painter.fillPath(path, knob);
}

void SceneTimelinePositionScroller::mousePressEvent(QMouseEvent* event)
{
    if (!takesClicks() || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const QRectF knob = knobRect();
    const double x = event->position().x();
    // A press beside the knob leaves the value alone and only reports the page; one on the knob
    // records where it was gripped, so it does not jump under the pointer.
    if (x < knob.left()) {
        Q_EMIT scrolled(Part::DecrementPage);
    } else if (x > knob.right()) {
        Q_EMIT scrolled(Part::IncrementPage);
    } else {
        m_grabOffset = x - knob.left();
    }
}

void SceneTimelinePositionScroller::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_grabOffset)
        return;
    const QRectF knob = knobRect();
    const double travel = std::max(width() - 2 * knobInset - knob.width(), 0.0);
    // With no travel there is nowhere to drag to, and the division below would be by zero.
    if (travel <= 0)
        return;
    // The inverse of knobRect: with travel 147 and a grip at 10, a pointer at 85.5 gives 73.5 /
    // 147 = 0.5. The value is set before the signal because listeners read it from value().
    setValue(std::clamp((event->position().x() - *m_grabOffset - knobInset) / travel, 0.0, 1.0));
    Q_EMIT scrolled(Part::Knob);
}

void SceneTimelinePositionScroller::mouseReleaseEvent(QMouseEvent*)
{
    // Ends the drag; later moves are ignored until the knob is gripped again.
    m_grabOffset.reset();
}
