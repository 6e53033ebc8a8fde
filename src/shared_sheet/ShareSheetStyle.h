#pragma once

#include <QColor>
#include <QFont>
#include <QFrame>
#include <QString>

class QLabel;
class QPushButton;
class QWidget;

// The few looks the share sheet's views share: system fonts at a size, the secondary, separator, red and
// accent colours, thin dividers and rounded panels. Sizes are points, drawn one to one.
namespace ShareSheetStyle {

QFont font(const QWidget& widget, qreal size, QFont::Weight weight = QFont::Normal);
QColor secondary(const QWidget& widget, qreal alpha = 1.0);
QColor separator(const QWidget& widget);
QColor red(qreal alpha = 1.0);
QColor accent(const QWidget& widget);
QColor textBackground(const QWidget& widget);
QColor primary(const QWidget& widget);
bool isDark(const QWidget& widget);

// A thin separator line across its parent's width.
QFrame* divider(QWidget* parent);
// A label at a size and weight, wrapping when asked.
QLabel* label(const QString& text, qreal size, QFont::Weight weight, QWidget* parent, bool wraps = false);
// Text in the secondary or red colour.
void setColor(QLabel* label, const QColor& color);
// A button filled with the accent colour (its text in the highlighted-text colour) while enabled; disabled,
// it looks like any disabled button. The default button too, so Return presses it.
void makeProminent(QPushButton* button);

} // namespace ShareSheetStyle

// A rounded rectangle behind its children, filled and outlined.
class ShareSheetPanel : public QFrame {
public:
    explicit ShareSheetPanel(QWidget* parent = nullptr)
        : QFrame(parent)
    {}
    void setLook(QColor fill, QColor outline, qreal outlineWidth, qreal radius);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_fill = Qt::transparent;
    QColor m_outline = Qt::transparent;
    qreal m_outlineWidth = 1;
    qreal m_radius = 6;
};
