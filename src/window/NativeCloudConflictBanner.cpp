/*
 * Lays out a symbol, a message and two buttons in a row, and passes the button clicks on as
 * signals without acting on them. The full message is built once and kept; the label holds a copy
 * cut to fit its width, which is worked out again on every resize of the label through an event
 * filter.
 */
#include "window/NativeCloudConflictBanner.h"

#include "icons/SystemSymbol.h"
#include "window/NoticeTint.h"
#include "window/TwoLineText.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>

QString NativeCloudConflictBanner::message(const std::optional<QString>& copyTitle)
{
    if (!copyTitle)
        return QStringLiteral("This script was also changed on another device, in some of the same places. Your "
                              "version is here, and the other one is in Earlier Versions.");
    // With the title “Draft 2” the last sentence reads: The other one is saved as “Draft 2” and is
    // in Earlier Versions.
    return QStringLiteral("This script was also changed on another device, in some of the same places. Your "
                          "version is here. ")
        + QStringLiteral("The other one is saved as “") + *copyTitle + QStringLiteral("” and is in Earlier Versions.");
}

NativeCloudConflictBanner::NativeCloudConflictBanner(std::optional<QString> copyTitle, QWidget* parent)
    : QWidget(parent)
    , m_text(message(copyTitle))
{
    setObjectName(QStringLiteral("conflictBanner"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 8, 14, 8);
    row->setSpacing(10);

    m_symbol = new QLabel(this);
    m_symbol->setObjectName(QStringLiteral("conflictSymbol"));
    // Keeps the symbol's name readable on the label, since a pixmap does not tell which symbol it
    // was drawn from.
    m_symbol->setProperty("symbol", QStringLiteral("square.on.square"));
    m_symbol->setPixmap(SystemSymbol::pixmap(QStringLiteral("square.on.square"), QSize(16, 16),
                                             palette().color(QPalette::WindowText), devicePixelRatioF()));
    m_message = new QLabel(m_text, this);
    m_message->setWordWrap(true);
    // The message can contain a script's title, so characters such as < and & must appear as typed
    // and not be read as markup.
    m_message->setTextFormat(Qt::PlainText);
    // At most two lines, cut with an ellipsis to the width the row leaves it, and never squeezed below
    // its text.
    m_message->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Minimum);
    // The label's width is known only when the row is laid out, so the cutting waits for its
    // resize events.
    m_message->installEventFilter(this);
    auto* compare = new QPushButton(QStringLiteral("Compare"), this);
    compare->setDefault(true);
    auto* dismiss = new QPushButton(QStringLiteral("Dismiss"), this);
    dismiss->setFlat(true);

    row->addWidget(m_symbol, 0, Qt::AlignVCenter);
    row->addWidget(m_message, 1, Qt::AlignVCenter);
    row->addStretch();
    row->addWidget(compare, 0, Qt::AlignVCenter);
    row->addWidget(dismiss, 0, Qt::AlignVCenter);
    connect(compare, &QPushButton::clicked, this, &NativeCloudConflictBanner::compareChosen);
    connect(dismiss, &QPushButton::clicked, this, &NativeCloudConflictBanner::dismissChosen);

    tintBehindNotice(*this);
    // Assistive tools get the whole message, even while the label shows a cut one.
    setAccessibleName(m_text);
}

QString NativeCloudConflictBanner::shownText() const
{
    return m_message->text();
}

bool NativeCloudConflictBanner::eventFilter(QObject* watched, QEvent* event)
{
    // The event is watched and not consumed: the base filter still answers, so the label handles
    // its own resize too.
    if (watched == m_message && event->type() == QEvent::Resize)
        fitText();
    return QWidget::eventFilter(watched, event);
}

void NativeCloudConflictBanner::fitText()
{
    // Cuts from the full text each time and not from what is shown, so that words come back when
    // the row widens.
    const QString shown = TwoLineText::cut(m_text, m_message->font(), m_message->width());
    // New text can cause another layout pass and so another resize; skipping an equal text lets
    // that settle.
    if (shown != m_message->text())
        m_message->setText(shown);
}
