#pragma once

#include <QColor>
#include <QFont>

class QFrame;
class QProgressBar;
class QPushButton;
class QWidget;

// The text styles and colours of the library's views, sized against the application font so that
// they follow the desktop's font size.
namespace LibraryStyle {

enum class TextStyle {
    largeTitle,
    title,
    title2,
    title3,
    headline,
    body,
    caption,
    callout,
};

QFont font(TextStyle style, QFont::Weight weight = QFont::Normal);

// Text colours, from the widget's palette.
QColor primary(const QWidget& widget);
QColor secondary(const QWidget& widget);
QColor tertiary(const QWidget& widget);
QColor accent(const QWidget& widget);

// Sets the widget's text colour.
void setTextColor(QWidget& widget, const QColor& color);

// A button filled with the accent colour: the one action a view suggests.
void makeProminent(QPushButton& button);

// A thin horizontal rule in a faint shade of the text colour, between a pane's header, list and footer.
QFrame* makeDivider(QWidget* parent);

// An indeterminate progress indicator: small beside a control, large as a pane's centre.
QProgressBar* makeProgressIndicator(QWidget* parent, bool large = false);

} // namespace LibraryStyle
