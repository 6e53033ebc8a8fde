/*
 * Builds a small symbol and a caption side by side, once, in the constructor; nothing here updates
 * them afterwards.
 */
#include "library/NativeScriptLocationLabel.h"

#include "icons/SystemSymbol.h"
#include "library/LibraryStyle.h"
#include "platform/PlatformWords.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>

NativeScriptLocationLabel::NativeScriptLocationLabel(QWidget* parent)
    : QWidget(parent)
{
    const QFont caption = LibraryStyle::font(LibraryStyle::TextStyle::caption);
    const QColor color = LibraryStyle::secondary(*this);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* icon = new QLabel(this);
    // The symbol is as tall as a line of the caption font, so the two stay in proportion when the
    // font changes size.
    const int side = QFontMetrics(caption).height();
    icon->setPixmap(SystemSymbol::pixmap(QStringLiteral("laptopcomputer"), QSize(side, side), color, devicePixelRatioF()));
    layout->addWidget(icon);
    m_text = new QLabel(withPlatformWords(QStringLiteral("This Mac")), this);
    m_text->setFont(caption);
    LibraryStyle::setTextColor(*m_text, color);
    layout->addWidget(m_text);
    setToolTip(withPlatformWords(QStringLiteral("A file on this Mac")));
}

// Gives the words as withPlatformWords() returned them, which may differ from the literal in the
// constructor.
QString NativeScriptLocationLabel::text() const
{
    return m_text->text();
}
