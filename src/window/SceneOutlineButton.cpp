/*
 * Paints one chip from three stored values: number, heading and background colour. The setters
 * repaint only on a real change. The tint is worked out apart from the widget by the static
 * background(), from selection, colour text and palette, and has to be handed in through
 * setBackgroundColor, since painting uses the stored colour as it is.
 */
#include "window/SceneOutlineButton.h"

#include "window/ButtonKeys.h"
#include "window/KeyboardFocusRing.h"
#include "window/NativeSceneColorChoice.h"

#include <QPainter>

namespace {

// Sizes in view points, which are pixels here as they are for the strip's frames; a typographic point is
// 4/3 of a pixel at the standard 96 dots per inch.
QFont sizedFont(QFont font, double viewPoints)
{
    // Ten view points become 7.5 typographic points, which are 10 pixels at 96 dots per inch.
    font.setPointSizeF(viewPoints * 0.75);
    return font;
}

} // namespace

SceneOutlineButton::SceneOutlineButton(QWidget* parent)
    : QAbstractButton(parent)
{
    setProperty(KeyboardFocusRing::drawsOwnRing, true);
    // Tab reaches each chip; Space or Return selects its scene, the menu key opens its menu.
    ButtonKeys::takeKeyboard(*this);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
}

void SceneOutlineButton::setTexts(const QString& number, const QString& heading)
{
    if (number == m_number && heading == m_heading)
        return;
    m_number = number;
    m_heading = heading;
    update();
}

void SceneOutlineButton::setBackgroundColor(const QColor& color)
{
    if (color == m_background)
        return;
    m_background = color;
    update();
}

QColor SceneOutlineButton::background(bool isSelected, const std::optional<QString>& sceneColor,
                                      const QPalette& palette)
{
    const QColor base = NativeSceneColorChoice::colorFor(sceneColor, palette).value_or(palette.color(QPalette::Base));
    if (isSelected) {
        const QColor accent = palette.color(QPalette::Highlight).toRgb();
        const QColor b = base.toRgb();
        // Starts at the accent and goes 72 % of the way to the scene colour: an accent channel of
        // 0.2 and a scene channel of 1.0 give 0.2 + 0.8 * 0.72 = 0.776.
        auto mix = [](float from, float to) { return from + (to - from) * 0.72f; };
        return QColor::fromRgbF(mix(accent.redF(), b.redF()), mix(accent.greenF(), b.greenF()),
                                mix(accent.blueF(), b.blueF()), mix(accent.alphaF(), b.alphaF()));
    }
    QColor color = base;
    if (sceneColor)
        color.setAlphaF(0.42f);
    return color;
}

void SceneOutlineButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF bounds = rect();
    painter.fillRect(bounds, m_background);
    painter.setPen(QPen(palette().color(QPalette::Mid), 0.5));
    // Half of the 0.5 wide pen falls on each side of the line, so an inset of 0.25 keeps the whole
    // border inside the chip.
    painter.drawRect(bounds.adjusted(0.25, 0.25, -0.25, -0.25));

    QFont numberFont = sizedFont(font(), 9.5);
    numberFont.setStyleHint(QFont::Monospace);
    painter.setFont(numberFont);
    painter.setPen(palette().color(QPalette::PlaceholderText));
    const QRect numberRect(5, 0, 17, height());
    painter.drawText(numberRect, Qt::AlignRight | Qt::AlignVCenter, m_number);

    QFont headingFont = sizedFont(font(), 10);
    headingFont.setWeight(QFont::Medium);
    painter.setFont(headingFont);
    painter.setPen(palette().color(QPalette::WindowText));
    // QRect::right() is the last column inside, 21 here, so the added 1 gives the true edge; with
    // the gap of 5 the heading starts at 27. A chip 120 wide leaves it 87, and one of 33 or less
    // leaves it nothing rather than a negative width.
    const QRect headingRect(numberRect.right() + 1 + 5, 0, std::max(width() - 6 - (numberRect.right() + 1 + 5), 0),
                            height());
    const QString shown = QFontMetrics(headingFont).elidedText(m_heading, Qt::ElideRight, headingRect.width());
    painter.drawText(headingRect, Qt::AlignLeft | Qt::AlignVCenter, shown);
    // Painted last, so that the fill, border and texts do not cover the ring.
    ButtonKeys::paintFocusRing(painter, *this, bounds, 2);
}
