#include "window/NativeSwitchToggle.h"

#include "window/KeyboardFocusRing.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// Room above and below the track for the keyboard's ring, which a track filled in the highlight colour
// (on) would hide if drawn on its edge. None at the ends: the toolbar has no width to spare.
constexpr int ringRoom = 3;

} // namespace

NativeSwitchToggle::NativeSwitchToggle(Size size, QWidget* parent)
    : QAbstractButton(parent)
    , m_size(size)
{
    setProperty(KeyboardFocusRing::drawsOwnRing, true);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedSize(sizeHint());
}

QSize NativeSwitchToggle::sizeHint() const
{
    const QSize track = m_size == Size::Mini ? QSize(26, 15) : QSize(38, 22);
    return track + QSize(0, 2 * ringRoom);
}

void NativeSwitchToggle::nextCheckState()
{
    // The shown value follows the owner's state, not the click.
    Q_EMIT toggleRequested(!isChecked());
}

void NativeSwitchToggle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(0.5, ringRoom + 0.5, -0.5, -ringRoom - 0.5);
    const qreal radius = track.height() / 2;
    const QPalette& colors = palette();
    QColor fill = isChecked() ? colors.color(QPalette::Highlight) : colors.color(QPalette::WindowText);
    if (!isChecked())
        fill.setAlphaF(0.18f);
    if (!isEnabled())
        fill.setAlphaF(fill.alphaF() * 0.45f);
    QPainterPath path;
    path.addRoundedRect(track, radius, radius);
    painter.fillPath(path, fill);
    if (hasFocus()) {
        // Apart from the track, so that it shows on an on switch as on an off one.
        const QRectF outline = QRectF(rect()).adjusted(1, 1, -1, -1);
        painter.setPen(QPen(colors.color(QPalette::Active, QPalette::Highlight), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(outline, outline.height() / 2, outline.height() / 2);
    }

    const qreal inset = 1.5;
    const qreal knob = track.height() - 2 * inset;
    const qreal x = isChecked() ? track.right() - inset - knob : track.left() + inset;
    const QRectF knobRect(x, track.top() + inset, knob, knob);
    painter.setPen(QPen(QColor(0, 0, 0, 40), 0.5));
    painter.setBrush(isEnabled() ? QColor(Qt::white) : QColor(245, 245, 245));
    painter.drawEllipse(knobRect);
}
