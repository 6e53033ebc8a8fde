#pragma once

#include <QColor>
#include <QFont>

class QLabel;
class QPalette;

// The text styles the recovery windows share: the system's font at the sizes of its text styles, and
// the label colours a step and two steps quieter than the text.
namespace RecoveryStyle {

enum class TextStyle {
    Title2,
    Title3,
    Headline,
    Body,
    Callout,
    Caption
};
enum class Tone {
    Primary,
    Secondary,
    Tertiary,
    Quaternary
};

QFont font(TextStyle style, QFont::Weight weight = QFont::Normal);
QColor color(const QPalette& palette, Tone tone);
// Sets a label's font and colour.
void style(QLabel* label, TextStyle textStyle, Tone tone = Tone::Primary, QFont::Weight weight = QFont::Normal);

} // namespace RecoveryStyle
