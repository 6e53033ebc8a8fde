#pragma once

#include <QColor>
#include <QFont>

class QLabel;
class QPushButton;
class QWidget;

// The text styles, colours and frames of the encryption screens, on top of the library's and the
// inspector's, so the screens look like the windows they sit over.
namespace EncryptionScreenStyle {

enum class TextStyle {
    title2,
    title3,
    headline,
    body,
    callout,
    caption
};

QFont font(TextStyle style, QFont::Weight weight = QFont::Normal);
// The fixed-pitch face at `pointSize` against a body text of 13, like the other styles.
QFont monospaced(double pointSize, QFont::Weight weight = QFont::Normal);

QColor secondary(const QWidget& widget);
QColor tertiary(const QWidget& widget);
QColor accent(const QWidget& widget);
QColor red(const QWidget& widget);
// The quaternary fill at 45 percent, behind key boxes and choice boxes.
QColor boxFill(const QWidget& widget);

void setTextColor(QWidget& widget, const QColor& color);
// A label that wraps and always shows all of its lines.
QLabel* wrappingLabel(const QString& text, QWidget* parent = nullptr);
// The screen's main action: filled with the accent colour, and Return presses it.
void makeDefaultAction(QPushButton& button);
// Width of every screen of the encryption sheet, and its padding.
constexpr int screenWidth = 540;
constexpr int screenPadding = 28;

} // namespace EncryptionScreenStyle
