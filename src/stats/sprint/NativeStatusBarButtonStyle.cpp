#include "stats/sprint/NativeStatusBarButtonStyle.h"

#include <QPainter>
#include <QPainterPath>

namespace {

QColor at(QColor color, double opacity)
{
    color.setAlphaF(color.alphaF() * opacity);
    return color;
}

} // namespace

NativeStatusBarButtonStyle::Colors NativeStatusBarButtonStyle::colors(bool hovered, bool pressed, const QColor& label,
                                                                      const QColor& accent) const
{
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

NativeStatusBarButton::NativeStatusBarButton(QWidget* parent) : QPushButton(parent)
{
    setAttribute(Qt::WA_Hover);
    setFlat(true);
    setCursor(Qt::ArrowCursor);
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
    if (!text().isEmpty())
        width += (width ? 4 : 0) + metrics.horizontalAdvance(text());
    width += 2 * NativeStatusBarButtonStyle::horizontalPadding;
    return {std::max(width, NativeStatusBarButtonStyle::minimumWidth),
            std::max(metrics.height(), NativeStatusBarButtonStyle::minimumHeight)};
}

void NativeStatusBarButton::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QPushButton::enterEvent(event);
}

void NativeStatusBarButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QPushButton::leaveEvent(event);
}

void NativeStatusBarButton::paintEvent(QPaintEvent*)
{
    const auto colors = m_style.colors(m_hovered, isDown(), palette().color(QPalette::WindowText),
                                       palette().color(QPalette::Highlight));
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (isDown()) {
        // Shrinks about its centre; the layout keeps its size.
        p.translate(rect().center());
        p.scale(NativeStatusBarButtonStyle::pressedScale, NativeStatusBarButtonStyle::pressedScale);
        p.translate(-rect().center());
    }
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
        t.setCompositionMode(QPainter::CompositionMode_SourceIn);
        t.fillRect(tinted.rect(), colors.foreground);
        t.end();
        p.drawPixmap(x, (height() - iconSize().height()) / 2, tinted);
        x += iconSize().width() + 4;
    }
    if (!text().isEmpty()) {
        p.setPen(colors.foreground);
        p.drawText(QRect(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }
}
