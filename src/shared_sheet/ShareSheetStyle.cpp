/*
 * Derives the sheet's fonts and colours from a widget's palette, apart from a fixed red, and makes
 * the small shared widgets from them. Colours are read at the time of the call, so a label,
 * divider or button already made keeps its colours until they are set again. ShareSheetPanel
 * stores the look it is given and paints it behind its children.
 */
#include "shared_sheet/ShareSheetStyle.h"

#include "shared_adapters/presence/NativeCollaboratorColors.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QWidget>

namespace ShareSheetStyle {

QFont font(const QWidget& widget, qreal size, QFont::Weight weight)
{
    QFont font = widget.font();
    // Pixel sizes are whole numbers, so halves round up: 12.5 becomes 13 and 11.5 becomes 12.
    font.setPixelSize(qRound(size));
    font.setWeight(weight);
    return font;
}

QColor primary(const QWidget& widget)
{
    return widget.palette().color(QPalette::WindowText);
}

QColor secondary(const QWidget& widget, qreal alpha)
{
    QColor color = widget.palette().color(QPalette::WindowText);
    // alpha scales the 0.55 instead of replacing it: passing 0.10 / 0.55 gives an opacity of 0.10.
    color.setAlphaF(0.55 * alpha);
    return color;
}

QColor separator(const QWidget& widget)
{
    QColor color = widget.palette().color(QPalette::WindowText);
    color.setAlphaF(0.15);
    return color;
}

QColor red(qreal alpha)
{
    QColor color(0xe0, 0x2b, 0x2b);
    color.setAlphaF(alpha);
    return color;
}

QColor accent(const QWidget& widget)
{
    return widget.palette().color(QPalette::Highlight);
}

QColor textBackground(const QWidget& widget)
{
    return widget.palette().color(QPalette::Base);
}

bool isDark(const QWidget& widget)
{
    return NativeCollaboratorColors::isDark(widget.palette());
}

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    // A plain widget paints its Window colour only with this on; the line is nothing but that
    // fill. The parent must not be null, as its palette is read here.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, separator(*parent));
    line->setPalette(palette);
    return line;
}

QLabel* label(const QString& text, qreal size, QFont::Weight weight, QWidget* parent, bool wraps)
{
    auto* label = new QLabel(text, parent);
    label->setFont(font(*parent, size, weight));
    // Names and addresses may contain markup characters; plain text shows them as they are.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wraps);
    return label;
}

void setColor(QLabel* label, const QColor& color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

void makeProminent(QPushButton* button)
{
    button->setDefault(true);
    QPalette palette = button->palette();
    // The Disabled group is left alone, so the button still dims when it is disabled.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Button, palette.color(group, QPalette::Highlight));
        palette.setColor(group, QPalette::ButtonText, palette.color(group, QPalette::HighlightedText));
    }
    button->setPalette(palette);
}

} // namespace ShareSheetStyle

void ShareSheetPanel::setLook(QColor fill, QColor outline, qreal outlineWidth, qreal radius)
{
    m_fill = fill;
    m_outline = outline;
    m_outlineWidth = outlineWidth;
    m_radius = radius;
    update();
}

void ShareSheetPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen is centred on its path, so half its width would fall outside the widget. With an
    // outline of 2 the inset is 1: a 100 by 30 panel gets a 98 by 28 path, and the stroke ends
    // exactly at the edge.
    const qreal inset = m_outlineWidth / 2;
    const QRectF shape = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    QPainterPath path;
    path.addRoundedRect(shape, m_radius, m_radius);
    painter.fillPath(path, m_fill);
    if (m_outline.alpha() > 0) {
        QPen pen(m_outline, m_outlineWidth);
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        painter.drawPath(path);
    }
}
