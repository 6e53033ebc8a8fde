/*
 * Wraps a content widget in a layout without margins, so the panel takes its size from the
 * content, and paints a rounded frame behind it.
 */
#include "shared_authorship_views/NativeCollisionPanel.h"

#include "navigator/InspectorStyle.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

NativeCollisionPanel::NativeCollisionPanel(QWidget* content, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    content->setParent(this);
    layout->addWidget(content);
    setAccessibleName(QStringLiteral("Two people rewrote this line, so both versions are kept."));
}

void NativeCollisionPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath frame;
    // Moved in by half a pixel, so the one-pixel outline lies wholly inside the widget.
    frame.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    QColor accent = InspectorStyle::accent(*this);
    // The base colour goes first, as the tint alone would let the script's text show through.
    painter.fillPath(frame, palette().color(QPalette::Base));
    accent.setAlphaF(0.1f);
    painter.fillPath(frame, accent);
    accent.setAlphaF(0.45f);
    painter.setPen(QPen(accent, 1));
    painter.drawPath(frame);
}
