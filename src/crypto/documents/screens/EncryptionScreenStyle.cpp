/*
 * Gives the encryption screens their fonts, colours and small widget helpers, largely by
 * forwarding to LibraryStyle and InspectorStyle so that a change there shows here too. It keeps no
 * state; colours are worked out from the widget on each call, so a caller must ask again after a
 * palette change.
 */
#include "crypto/documents/screens/EncryptionScreenStyle.h"

#include "library/LibraryStyle.h"
#include "navigator/InspectorStyle.h"

#include <QFontDatabase>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

namespace EncryptionScreenStyle {

QFont font(TextStyle style, QFont::Weight weight)
{
    switch (style) {
    case TextStyle::title2:
        return LibraryStyle::font(LibraryStyle::TextStyle::title2, weight);
    case TextStyle::title3:
        return LibraryStyle::font(LibraryStyle::TextStyle::title3, weight);
    case TextStyle::headline:
        return LibraryStyle::font(LibraryStyle::TextStyle::headline, weight);
    case TextStyle::body:
        return InspectorStyle::font(InspectorStyle::TextStyle::body, weight);
    case TextStyle::callout:
        return InspectorStyle::font(InspectorStyle::TextStyle::callout, weight);
    case TextStyle::caption:
        return InspectorStyle::font(InspectorStyle::TextStyle::caption, weight);
    }
    // Answers for a value the switch does not name. Leaving out a default label lets the compiler
    // warn when a style is added without a case.
    return {};
}

QFont monospaced(double pointSize, QFont::Weight weight)
{
    QFont result = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    result.setPointSizeF(pointSize);
    result.setWeight(weight);
    return result;
}

QColor secondary(const QWidget& widget)
{
    return LibraryStyle::secondary(widget);
}

QColor tertiary(const QWidget& widget)
{
    return LibraryStyle::tertiary(widget);
}

QColor accent(const QWidget& widget)
{
    return LibraryStyle::accent(widget);
}

// Dark or light is judged from the widget's own window colour: a lightness of 0.2 takes the
// lighter red, 0.5 or more the darker one.
QColor red(const QWidget& widget)
{
    // The system red, a shade lighter on a dark window so it stays readable.
    return widget.palette().color(QPalette::Window).lightnessF() < 0.5 ? QColor(255, 105, 97) : QColor(215, 0, 21);
}

QColor boxFill(const QWidget& widget)
{
    QColor fill = InspectorStyle::quaternary(widget);
    // Scales the alpha instead of setting it, so a colour that is already faint stays in
    // proportion: 0.2 becomes 0.09.
    fill.setAlphaF(fill.alphaF() * 0.45f);
    return fill;
}

void setTextColor(QWidget& widget, const QColor& color)
{
    LibraryStyle::setTextColor(widget, color);
}

QLabel* wrappingLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    // Text holding angle brackets is shown as it stands instead of being taken for rich text.
    label->setTextFormat(Qt::PlainText);
    // The size hint becomes the least height, so a layout may add room but not squeeze the wrapped
    // lines.
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    return label;
}

void makeDefaultAction(QPushButton& button)
{
    LibraryStyle::makeProminent(button);
    // In a dialog, the Return key then presses this button.
    button.setDefault(true);
    button.setAutoDefault(true);
}

} // namespace EncryptionScreenStyle
