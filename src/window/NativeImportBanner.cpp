/*
 * Builds a one-row strip of symbol, notice and dismiss button, and keeps the notice cut to the
 * width its label has. The row layout sizes the label, the label's resize reaches eventFilter, and
 * fitText then cuts the full notice again for that width. The full notice stays in m_notice, so
 * shownText can be shorter than it.
 */
#include "window/NativeImportBanner.h"

#include "icons/SystemSymbol.h"
#include "window/NoticeTint.h"
#include "window/TwoLineText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QEvent>
#include <QTextLayout>

NativeImportBanner::NativeImportBanner(const QString& notice, const QString& systemImage,
                                       std::function<void()> onDismiss, QWidget* parent)
    : QWidget(parent)
    , m_notice(notice)
    , m_systemImage(systemImage)
    , m_onDismiss(std::move(onDismiss))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 8, 14, 8);
    row->setSpacing(10);

    auto* symbol = new QLabel(this);
    symbol->setPixmap(
        SystemSymbol::pixmap(systemImage, QSize(16, 16), palette().color(QPalette::WindowText), devicePixelRatioF()));
    m_text = new QLabel(notice, this);
    // Markup characters in a notice appear literally instead of being read as rich text.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    // The row alone decides the label's width; a width hint from the text would let the cut text
    // influence the width it is cut to.
    m_text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Minimum);
    m_text->installEventFilter(this);
    m_dismiss = new QPushButton(QStringLiteral("Dismiss"), this);
    m_dismiss->setFlat(true);

    row->addWidget(symbol, 0, Qt::AlignVCenter);
    row->addWidget(m_text, 1, Qt::AlignVCenter);
    row->addWidget(m_dismiss, 0, Qt::AlignVCenter);
    connect(m_dismiss, &QPushButton::clicked, this, [this] {
        if (m_onDismiss)
            m_onDismiss();
    });

    tintBehindNotice(*this);
    // One element for assistive technology.
    setAccessibleName(notice);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QString NativeImportBanner::shownText() const
{
    return m_text->text();
}

bool NativeImportBanner::eventFilter(QObject* watched, QEvent* event)
{
    // The text is cut to the width its label is given.
    if (watched == m_text && event->type() == QEvent::Resize)
        fitText();
    return QWidget::eventFilter(watched, event);
}

void NativeImportBanner::fitText()
{
    // Cutting starts from the full notice, not the shown text, so widening the strip brings words
    // back.
    const QString shown = TwoLineText::cut(m_notice, m_text->font(), m_text->width());
    if (shown != m_text->text())
        m_text->setText(shown);
}
