/*
 * Gives the library's views their fonts, colours and small widgets. Fonts scale from the
 * application font, and colours are read from the palette of the widget passed in, so both follow
 * the desktop's settings at the time of the call. The results are plain values: a view that keeps
 * one must ask again after a font or palette change.
 */
#include "library/LibraryStyle.h"

#include <QApplication>
#include <QPalette>
#include <QFrame>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>

namespace LibraryStyle {

QFont font(TextStyle style, QFont::Weight weight)
{
    // Sizes relative to the body text: 26, 22, 17, 15, 13 (bold), 13, 10 and 12 (callout) points against a body of 13.
    QFont result = QApplication::font();
    // pointSizeF() is -1 for a font sized in pixels, so 10 points stands in. With a body of 10,
    // largeTitle comes to 10 * 26 / 13 = 20 points.
    const qreal body = result.pointSizeF() > 0 ? result.pointSizeF() : 10.0;
    qreal scale = 1.0;
    switch (style) {
    case TextStyle::largeTitle:
        scale = 26.0 / 13.0;
        break;
    case TextStyle::title:
        scale = 22.0 / 13.0;
        break;
    case TextStyle::title2:
        scale = 17.0 / 13.0;
        break;
    case TextStyle::title3:
        scale = 15.0 / 13.0;
        break;
    case TextStyle::headline:
        // Only the default weight is raised; a caller's Bold stays Bold. An explicit Normal cannot
        // be told from the default and becomes DemiBold as well.
        if (weight == QFont::Normal)
            weight = QFont::DemiBold;
        break;
    case TextStyle::body:
        break;
    case TextStyle::caption:
        scale = 10.0 / 13.0;
        break;
    case TextStyle::callout:
        scale = 12.0 / 13.0;
        break;
    }
    result.setPointSizeF(body * scale);
    result.setWeight(weight);
    return result;
}

QColor primary(const QWidget& widget)
{
    return widget.palette().color(QPalette::WindowText);
}

QColor secondary(const QWidget& widget)
{
    // Fading the text colour with alpha, not picking a fixed grey, keeps it readable on light and
    // dark backgrounds alike.
    QColor color = primary(widget);
    color.setAlphaF(0.6f);
    return color;
}

QColor tertiary(const QWidget& widget)
{
    QColor color = primary(widget);
    color.setAlphaF(0.4f);
    return color;
}

QColor accent(const QWidget& widget)
{
    return widget.palette().color(QPalette::Highlight);
}

void setTextColor(QWidget& widget, const QColor& color)
{
    QPalette palette = widget.palette();
    // Labels draw with WindowText and entry fields with Text, so both roles are set.
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget.setPalette(palette);
}

void makeProminent(QPushButton& button)
{
    QPalette palette = button.palette();
    palette.setColor(QPalette::Button, palette.color(QPalette::Highlight));
    palette.setColor(QPalette::ButtonText, palette.color(QPalette::HighlightedText));
    button.setPalette(palette);
}

QProgressBar* makeProgressIndicator(QWidget* parent, bool large)
{
    auto* indicator = new QProgressBar(parent);
    // An equal minimum and maximum of 0 puts QProgressBar into its busy state, which shows no
    // percentage.
    indicator->setRange(0, 0);
    indicator->setTextVisible(false);
    indicator->setFixedSize(large ? QSize(120, 8) : QSize(40, 6));
    return indicator;
}

QFrame* makeDivider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    QPalette palette = line->palette();
    // A plain QFrame line is drawn in WindowText, so fading that role to 15 % fades the rule.
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(0.15f);
    palette.setColor(QPalette::WindowText, color);
    line->setPalette(palette);
    return line;
}

} // namespace LibraryStyle
