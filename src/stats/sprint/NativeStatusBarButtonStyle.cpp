/*
 * Paints a flat button whose look is blended from four fixed states, rested or hovered crossed
 * with released or pressed. Pointer and button events start one of two independent motions; each
 * step of a motion stores an amount from 0 to 1 and asks for a repaint, and painting turns the two
 * amounts into colours and a scale. The stored amounts are also where the next motion begins, so a
 * reversal halfway continues without a jump. The active flag has no motion and simply selects
 * another set of colours.
 */
#include "stats/sprint/NativeStatusBarButtonStyle.h"

#include "window/ButtonKeys.h"
#include "window/KeyboardFocusRing.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {

// Multiplies the alpha the colour already has: a label at 0.8 dimmed by 0.7 ends at 0.56.
QColor at(QColor color, double opacity)
{
    color.setAlphaF(color.alphaF() * opacity);
    return color;
}

QColor mix(const QColor& from, const QColor& to, double t)
{
    // At the ends the given colour is returned untouched, so a settled button has precisely the
    // colours of its state, with no rounding from the interpolation.
    if (t <= 0)
        return from;
    if (t >= 1)
        return to;
    const auto lerp = [t](double a, double b) { return a + (b - a) * t; };
    return QColor::fromRgbF(float(lerp(from.redF(), to.redF())), float(lerp(from.greenF(), to.greenF())),
                            float(lerp(from.blueF(), to.blueF())), float(lerp(from.alphaF(), to.alphaF())));
}

NativeStatusBarButtonStyle::Colors mix(const NativeStatusBarButtonStyle::Colors& from,
                                       const NativeStatusBarButtonStyle::Colors& to, double t)
{
    return {mix(from.foreground, to.foreground, t), mix(from.background, to.background, t),
            mix(from.border, to.border, t)};
}

QEasingCurve easeOut()
{
    // Quick at the start and slowing to a stop. A spline easing curve has to end at (1, 1).
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

} // namespace

NativeStatusBarButtonStyle::Colors NativeStatusBarButtonStyle::colors(bool hovered, bool pressed, const QColor& label,
                                                                      const QColor& accent) const
{
    // Precedence differs by part: active outranks hover for the foreground, pressed outranks
    // active for the background, and the border ignores pressed altogether.
    Colors c;
    c.foreground = isActive ? accent : hovered ? label : at(label, 0.7);
    if (pressed)
        c.background = at(label, 0.22);
    else if (isActive)
        c.background = at(accent, hovered ? 0.22 : 0.14);
    else if (hovered)
        c.background = at(label, 0.14);
    else
        c.background = Qt::transparent;
    if (isActive)
        c.border = at(accent, hovered ? 0.32 : 0.2);
    else if (hovered)
        c.border = at(label, 0.18);
    else
        c.border = Qt::transparent;
    return c;
}

NativeStatusBarButton::NativeStatusBarButton(QWidget* parent)
    : QPushButton(parent)
    , m_hoverMotion(new QVariantAnimation(this))
    , m_pressMotion(new QVariantAnimation(this))
{
    // Belongs with the focus ring painted at the end of paintEvent.
    setProperty(KeyboardFocusRing::drawsOwnRing, true);
    setAttribute(Qt::WA_Hover);
    setFlat(true);
    setCursor(Qt::ArrowCursor);
    // Tab reaches it and Space or Return works it; a click leaves the keyboard in the script.
    ButtonKeys::takeKeyboard(*this);
    for (QVariantAnimation* motion : {m_hoverMotion, m_pressMotion}) {
        motion->setEasingCurve(easeOut());
        // One handler serves both motions and picks the amount by which motion reported.
        connect(motion, &QVariantAnimation::valueChanged, this, [this, motion](const QVariant& value) {
            (motion == m_hoverMotion ? m_hoverAmount : m_pressAmount) = value.toDouble();
            update();
        });
    }
    // These signals also cover presses made from the keyboard, which bring no mouse event.
    connect(this, &QAbstractButton::pressed, this, &NativeStatusBarButton::followPressed);
    connect(this, &QAbstractButton::released, this, &NativeStatusBarButton::followPressed);
}

void NativeStatusBarButton::ease(QVariantAnimation* motion, double from, double to, int milliseconds)
{
    motion->stop();
    // From wherever it has got to, over the share of the time that is left to go.
    motion->setStartValue(from);
    motion->setEndValue(to);
    // Keeps the speed even when a motion is cut short: a release at a press amount of 0.4 takes
    // 100 * 0.4 = 40 ms. The floor of 1 ms covers a start equal to the end.
    motion->setDuration(std::max(1, int(milliseconds * std::abs(to - from))));
    motion->start();
}

// Runs from both signals and from mouse moves, so the same state can be seen twice; the check
// stops a repeat from restarting the motion.
void NativeStatusBarButton::followPressed()
{
    // Also when the pointer leaves or comes back with the button held: the button is then up or down again.
    if (isDown() == m_pressedShown)
        return;
    m_pressedShown = isDown();
    ease(m_pressMotion, m_pressAmount, m_pressedShown ? 1.0 : 0.0, NativeStatusBarButtonStyle::pressMilliseconds);
}

void NativeStatusBarButton::mouseMoveEvent(QMouseEvent* event)
{
    // The base class goes first because it updates isDown() as the pointer crosses the edge.
    QPushButton::mouseMoveEvent(event);
    followPressed();
}

double NativeStatusBarButton::scale() const
{
    // Half pressed gives 1 - 0.04 * 0.5 = 0.98.
    return 1.0 - (1.0 - NativeStatusBarButtonStyle::pressedScale) * m_pressAmount;
}

bool NativeStatusBarButton::isMoving() const
{
    return m_hoverMotion->state() == QAbstractAnimation::Running
        || m_pressMotion->state() == QAbstractAnimation::Running;
}

NativeStatusBarButtonStyle::Colors NativeStatusBarButton::shownColors() const
{
    const QColor label = palette().color(QPalette::WindowText);
    const QColor accent = palette().color(QPalette::Highlight);
    const auto at = [&](bool hovered, bool pressed) { return m_style.colors(hovered, pressed, label, accent); };
    // Blends by hover within the released and the pressed pair, then between the two by press.
    // With an opaque label, inactive, half hovered and not pressed, the background alpha is 0.07,
    // midway between 0 and 0.14.
    return mix(mix(at(false, false), at(true, false), m_hoverAmount),
               mix(at(false, true), at(true, true), m_hoverAmount), m_pressAmount);
}

void NativeStatusBarButton::setActive(bool active)
{
    m_style.isActive = active;
    update();
}

QSize NativeStatusBarButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    int width = 0;
    if (!icon().isNull())
        width += iconSize().width();
    // The gap of 4 counts only when an icon precedes the text: a 16 px icon and 30 px of text give
    // 16 + 4 + 30 + 6 = 56.
    if (!text().isEmpty())
        width += (width ? 4 : 0) + metrics.horizontalAdvance(text());
    width += 2 * NativeStatusBarButtonStyle::horizontalPadding;
    return {std::max(width, NativeStatusBarButtonStyle::minimumWidth),
            std::max(metrics.height(), NativeStatusBarButtonStyle::minimumHeight)};
}

void NativeStatusBarButton::enterEvent(QEnterEvent* event)
{
    // The flag flips at once, while the drawn amount follows over the motion.
    m_hovered = true;
    ease(m_hoverMotion, m_hoverAmount, 1.0, NativeStatusBarButtonStyle::hoverMilliseconds);
    QPushButton::enterEvent(event);
}

void NativeStatusBarButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    ease(m_hoverMotion, m_hoverAmount, 0.0, NativeStatusBarButtonStyle::hoverMilliseconds);
    QPushButton::leaveEvent(event);
}

void NativeStatusBarButton::paintEvent(QPaintEvent*)
{
    const auto colors = shownColors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (const double s = scale(); s != 1.0) {
        // Shrinks about its centre; the layout keeps its size.
        p.translate(QRectF(rect()).center());
        p.scale(s, s);
        p.translate(-QRectF(rect()).center());
    }
    // Inset by half the 0.5 pen, so the hairline stays inside the widget instead of being clipped
    // at its edge.
    const QRectF plate = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    QPainterPath path;
    path.addRoundedRect(plate, 6, 6);
    p.fillPath(path, colors.background);
    p.setPen(QPen(colors.border, 0.5));
    p.drawPath(path);

    int x = (width() - (sizeHint().width() - 2 * NativeStatusBarButtonStyle::horizontalPadding)) / 2;
    if (!icon().isNull()) {
        const QPixmap pixmap = icon().pixmap(iconSize());
        QPixmap tinted(pixmap.size());
        tinted.setDevicePixelRatio(pixmap.devicePixelRatio());
        tinted.fill(Qt::transparent);
        QPainter t(&tinted);
        t.drawPixmap(0, 0, pixmap);
        // Keeps the icon's alpha and replaces its colour, so the icon follows the foreground as
        // the text does.
        t.setCompositionMode(QPainter::CompositionMode_SourceIn);
        t.fillRect(tinted.rect(), colors.foreground);
        t.end();
        p.drawPixmap(x, (height() - iconSize().height()) / 2, tinted);
        // Must match the gap that sizeHint counts.
        x += iconSize().width() + 4;
    }
    if (!text().isEmpty()) {
        p.setPen(colors.foreground);
        p.drawText(QRect(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }
    // Drawn while the painter is still scaled, so the ring shrinks along with the plate.
    ButtonKeys::paintFocusRing(p, *this, plate, 6);
}
