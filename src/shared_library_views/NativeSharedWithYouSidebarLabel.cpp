/*
 * Lays out an icon, a title and a count badge in one row, and keeps the badge in step with the
 * library's notices. The constructor draws once and every changed signal draws again.
 */
#include "shared_library_views/NativeSharedWithYouSidebarLabel.h"

#include "icons/SystemSymbol.h"
#include "library/LibraryStyle.h"
#include "shared_library/NativeSharedLibrary.h"

#include <QHBoxLayout>
#include <QLabel>

NativeSharedWithYouSidebarLabel::NativeSharedWithYouSidebarLabel(NativeSharedLibrary& shared, QWidget* parent)
    : QWidget(parent)
    , m_shared(shared)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(6);
    auto* icon = new QLabel(this);
    icon->setPixmap(SystemSymbol::pixmap(QStringLiteral("person.2"), QSize(16, 16),
                                         palette().color(QPalette::WindowText), devicePixelRatioF()));
    row->addWidget(icon);
    auto* title = new QLabel(QStringLiteral("Shared with you"), this);
    row->addWidget(title, 1);
    m_badge = new QLabel(this);
    // The style sheet's #badge selector matches this name; under another name the label loses its
    // rounded background.
    m_badge->setObjectName(QStringLiteral("badge"));
    m_badge->setAlignment(Qt::AlignCenter);
    m_badge->setMinimumWidth(18);
    m_badge->setFont(LibraryStyle::font(LibraryStyle::TextStyle::caption, QFont::DemiBold));
    m_badge->setStyleSheet(
        QStringLiteral("QLabel#badge { border-radius: 8px; padding: 0 5px; background: palette(mid); }"));
    row->addWidget(m_badge);
    connect(&shared, &NativeSharedLibrary::changed, this, &NativeSharedWithYouSidebarLabel::redraw);
    redraw();
}

QString NativeSharedWithYouSidebarLabel::badge() const
{
    // Asks whether the badge would show if this row did, so the answer holds before the window is
    // on screen, when isVisible() would be false.
    return m_badge->isVisibleTo(this) ? m_badge->text() : QString();
}

void NativeSharedWithYouSidebarLabel::redraw()
{
    const qsizetype count = m_shared.notices().size();
    m_badge->setText(QString::number(count));
    // At 0 the label holds "0" but is hidden, so badge() returns an empty string; 3 notices give
    // "3", described to assistive tools as "3 new".
    m_badge->setVisible(count > 0);
    setAccessibleName(QStringLiteral("Shared with you"));
    setAccessibleDescription(count > 0 ? QString::number(count) + QStringLiteral(" new") : QString());
}
