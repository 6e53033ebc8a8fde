#include "window/NativeCloudConflictBanner.h"

#include "window/NoticeTint.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QStyle>

QString NativeCloudConflictBanner::message(const std::optional<QString>& copyTitle)
{
    if (!copyTitle)
        return QStringLiteral("This script was also changed on another device, in some of the same places. Your "
                              "version is here, and the other one is in Earlier Versions.");
    return QStringLiteral("This script was also changed on another device, in some of the same places. Your "
                          "version is here. ")
        + QStringLiteral("The other one is saved as “") + *copyTitle + QStringLiteral("” and is in Earlier Versions.");
}

NativeCloudConflictBanner::NativeCloudConflictBanner(std::optional<QString> copyTitle, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("conflictBanner"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 8, 14, 8);
    row->setSpacing(10);

    auto* symbol = new QLabel(this);
    symbol->setProperty("symbol", QStringLiteral("square.on.square"));
    symbol->setPixmap(style()->standardIcon(QStyle::SP_FileDialogDetailedView).pixmap(16, 16));
    m_message = new QLabel(message(copyTitle), this);
    m_message->setWordWrap(true);
    m_message->setTextFormat(Qt::PlainText);
    // At most two lines, never squeezed below its text.
    m_message->setMaximumHeight(m_message->fontMetrics().lineSpacing() * 2 + 2);
    m_message->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    auto* compare = new QPushButton(QStringLiteral("Compare"), this);
    compare->setDefault(true);
    auto* dismiss = new QPushButton(QStringLiteral("Dismiss"), this);
    dismiss->setFlat(true);

    row->addWidget(symbol, 0, Qt::AlignVCenter);
    row->addWidget(m_message, 1, Qt::AlignVCenter);
    row->addStretch();
    row->addWidget(compare, 0, Qt::AlignVCenter);
    row->addWidget(dismiss, 0, Qt::AlignVCenter);
    connect(compare, &QPushButton::clicked, this, &NativeCloudConflictBanner::compareChosen);
    connect(dismiss, &QPushButton::clicked, this, &NativeCloudConflictBanner::dismissChosen);

    tintBehindNotice(*this);
    setAccessibleName(m_message->text());
}

QString NativeCloudConflictBanner::text() const
{
    return m_message->text();
}
