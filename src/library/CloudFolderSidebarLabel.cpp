/*
 * Lays out one sidebar row from left to right as a symbol, a title and a count badge. The
 * constructor takes the title, symbol name and count once and has no setter for them, so a changed
 * count needs a new label. Only the muted state can change later, and it recolours the title while
 * the badge stays as it was.
 */
#include "library/CloudFolderSidebarLabel.h"

#include "icons/SystemSymbol.h"
#include "library/LibraryStyle.h"

#include <QHBoxLayout>
#include <QLabel>

CloudFolderSidebarLabel::CloudFolderSidebarLabel(const QString& title, const QString& systemImage, int count,
                                                 bool isMuted, QWidget* parent)
    : QWidget(parent)
    , m_title(title)
    , m_systemImage(systemImage)
    , m_count(count)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 10, 0);
    row->setSpacing(8);
    auto* symbol = new QLabel(this);
    symbol->setPixmap(
        SystemSymbol::pixmap(systemImage, QSize(16, 16), LibraryStyle::primary(*this), devicePixelRatioF()));
    row->addWidget(symbol);
    m_titleLabel = new QLabel(this);
    m_titleLabel->setTextFormat(Qt::PlainText);
    // One line: a long name is cut with an ellipsis rather than wrapped.
    m_titleLabel->setText(title);
    // Together these let the layout shrink the title below the width of its text, so a long name
    // cannot force the row wider than the sidebar.
    m_titleLabel->setMinimumWidth(1);
    m_titleLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_titleLabel, 1);
    m_badge = new QLabel(QString::number(count), this);
    m_badge->setFont(LibraryStyle::font(LibraryStyle::TextStyle::caption));
    LibraryStyle::setTextColor(*m_badge, LibraryStyle::secondary(*this));
    row->addWidget(m_badge);
    // Has to come after m_titleLabel is made, because it recolours that label.
    setMuted(isMuted);
    // The list under it takes the clicks and the context menu.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CloudFolderSidebarLabel::setMuted(bool muted)
{
    m_isMuted = muted;
    LibraryStyle::setTextColor(*m_titleLabel, muted ? LibraryStyle::secondary(*this) : LibraryStyle::primary(*this));
}
