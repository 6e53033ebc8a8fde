/*
 * Derives the recovery windows' fonts and label colours from the application's font and the
 * widget's palette, so they follow both. style combines the two, changing only the label's font
 * and window text colour.
 */
#include "recovery/RecoveryStyle.h"

#include <QApplication>
#include <QLabel>
#include <QPalette>

namespace RecoveryStyle {

QFont font(TextStyle style, QFont::Weight weight)
{
    QFont font = QApplication::font();
    // pointSizeF is -1 for a font sized in pixels, so 10 points stands in. The ratios take 13 as
    // the body size: a 13-point body gives a 17-point Title2.
    const double body = font.pointSizeF() > 0 ? font.pointSizeF() : 10.0;
    double size = body;
    switch (style) {
    case TextStyle::Title2:
        size = body * 17.0 / 13.0;
        break;
    case TextStyle::Title3:
        size = body * 15.0 / 13.0;
        break;
    case TextStyle::Headline:
        size = body;
        // Normal is also the default argument, so an explicit Normal headline becomes DemiBold
        // too; other weights are kept.
        if (weight == QFont::Normal)
            weight = QFont::DemiBold;
        break;
    case TextStyle::Body:
        break;
    case TextStyle::Callout:
        size = body * 12.0 / 13.0;
        break;
    case TextStyle::Caption:
        size = body * 10.0 / 13.0;
        break;
    }
    font.setPointSizeF(size);
    font.setWeight(weight);
    return font;
}

QColor color(const QPalette& palette, Tone tone)
{
    QColor text = palette.color(QPalette::WindowText);
    switch (tone) {
    case Tone::Primary:
        return text;
    case Tone::Secondary:
        text.setAlphaF(0.62f);
        break;
    case Tone::Tertiary:
        text.setAlphaF(0.42f);
        break;
    case Tone::Quaternary:
        text.setAlphaF(0.18f);
        break;
    }
    return text;
}

void style(QLabel* label, TextStyle textStyle, Tone tone, QFont::Weight weight)
{
    label->setFont(RecoveryStyle::font(textStyle, weight));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color(palette, tone));
    label->setPalette(palette);
}

} // namespace RecoveryStyle
