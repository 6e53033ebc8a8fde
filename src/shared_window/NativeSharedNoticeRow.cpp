/*
 * Lays out a tinted notice with a symbol, a text and an optional button, whose click is passed on
 * as pressed(). The whole text is kept apart from the label, which gets a version cut anew for its
 * width whenever the content or the size changes.
 */
#include "shared_window/NativeSharedNoticeRow.h"

#include "icons/SystemSymbol.h"
#include "window/TwoLineText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTextLayout>

NativeSharedNoticeRow::NativeSharedNoticeRow(QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 8, 14, 8);
    row->setSpacing(10);
    m_symbolLabel = new QLabel(this);
    m_text = new QLabel(this);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    // The text's own width is ignored, so a long notice cannot push the row wider; the label takes
    // what the layout leaves.
    m_text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Minimum);
    m_button = new QPushButton(this);
    row->addWidget(m_symbolLabel, 0, Qt::AlignVCenter);
    row->addWidget(m_text, 1, Qt::AlignVCenter);
    row->addSpacing(8);
    row->addWidget(m_button, 0, Qt::AlignVCenter);
    connect(m_button, &QPushButton::clicked, this, &NativeSharedNoticeRow::pressed);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// Hides QWidget::show() by name and only fills in the content; it does not make the row visible.
void NativeSharedNoticeRow::show(const QString& symbol, const QColor& symbolColor, const QString& text,
                                 std::optional<QString> button, const QColor& tint, bool flatButton)
{
    m_symbol = symbol;
    m_symbolLabel->setPixmap(SystemSymbol::pixmap(symbol, QSize(16, 16), symbolColor, devicePixelRatioF()));
    m_full = text;
    m_tint = tint;
    m_button->setVisible(button.has_value());
    m_button->setText(button.value_or(QString()));
    m_button->setFlat(flatButton);
    // Its parts are reached one by one.
    setAccessibleName(text);
    relayText();
    update();
}

QString NativeSharedNoticeRow::shownText() const
{
    return m_text->text();
}

void NativeSharedNoticeRow::relayText()
{
    // Cut from the whole text, not from the shown one, so words return when the row widens.
    m_text->setText(TwoLineText::cut(m_full, m_text->font(), m_text->width() > 0 ? m_text->width() : 0));
    m_text->setToolTip(m_full);
}

void NativeSharedNoticeRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_tint);
}

void NativeSharedNoticeRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayText();
}
