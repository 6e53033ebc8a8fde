/*
 * Maps the encryption screens' text styles and colours onto two existing style sets and adds the
 * pieces that need adjusting. Titles and headline come from LibraryStyle; body, callout and
 * caption come from InspectorStyle. Colours are computed from the widget passed in and returned by
 * value, so a caller that keeps one must ask again after a change of palette.
 */
#include "crypto_screens/EncryptionScreenStyle.h"

#include "library/LibraryStyle.h"
#include "navigator/InspectorStyle.h"

#include <QFontDatabase>
#include <QLabel>
#include <QPalette>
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
    // Reached only by a value outside the enum; with no default case, the compiler can warn when a
    // new style is not handled above.
    return {};
}

QFont monospaced(double pointSize, QFont::Weight weight)
{
    // Sizes are given against a body text of 13, like the other text styles.
    QFont result = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    const QFont body = font(TextStyle::body);
    // A body font of 9.75 points turns a request for 26 into 9.75 * 26 / 13 = 19.5. pointSizeF is
    // -1 for a font sized in pixels, and 10 stands in for it then.
    result.setPointSizeF((body.pointSizeF() > 0 ? body.pointSizeF() : 10.0) * pointSize / 13.0);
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

QColor red(const QWidget& widget)
{
    // The system red, a shade lighter on a dark window so it stays readable.
    return widget.palette().color(QPalette::Window).lightnessF() < 0.5 ? QColor(255, 105, 97) : QColor(215, 0, 21);
}

QColor boxFill(const QWidget& widget)
{
    QColor fill = InspectorStyle::quaternary(widget);
    // Multiplies the alpha already there, so a fill of 0.2 becomes 0.09.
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
    // Left to itself, QLabel guesses whether a text is rich text; as plain text, a message holding
    // "<" or "&" appears as written.
    label->setTextFormat(Qt::PlainText);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    return label;
}

void makeDefaultAction(QPushButton& button)
{
    // Taken before makeProminent changes the palette, since the disabled colours are restored from
    // this copy further down. Only the Disabled group is put back; the other groups keep the
    // prominent look.
    const QPalette plain = button.palette();
    LibraryStyle::makeProminent(button);
    // Disabled, it looks like any disabled button.
    QPalette palette = button.palette();
    palette.setColor(QPalette::Disabled, QPalette::Button, plain.color(QPalette::Disabled, QPalette::Button));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, plain.color(QPalette::Disabled, QPalette::ButtonText));
    button.setPalette(palette);
    button.setDefault(true);
    button.setAutoDefault(true);
}

} // namespace EncryptionScreenStyle
