/*
 * Shows where a script is stored as a small symbol beside a title. setStorage looks up the texts
 * for the storage kind, fills the title, tooltip and accessible name, and has drawSymbol render
 * the icon. The icon is a finished pixmap, so it is drawn again whenever the font or palette
 * changes.
 */
#include "window/NativeScriptLocationLabel.h"

#include "icons/SystemSymbol.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>

NativeScriptLocationLabel::Content NativeScriptLocationLabel::content(NativeScriptStorage storage)
{
    // Every storage other than Cloud is described as a file on this computer.
    if (storage == NativeScriptStorage::Cloud)
        return {QStringLiteral("Quirewell Cloud"), QStringLiteral("icloud"),
                QStringLiteral("Saved in Quirewell Cloud")};
    return {QStringLiteral("This Computer"), QStringLiteral("laptopcomputer"),
            QStringLiteral("A file on this computer")};
}

NativeScriptLocationLabel::NativeScriptLocationLabel(NativeScriptStorage storage, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("scriptLocation"));
    QFont caption = font();
    // A font of 10 points becomes 8.5.
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    setFont(caption);
    setForegroundRole(QPalette::PlaceholderText); // the secondary style

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(3);
    m_icon = new QLabel(this);
    m_icon->setForegroundRole(QPalette::PlaceholderText);
    m_title = new QLabel(this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setForegroundRole(QPalette::PlaceholderText);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    row->addWidget(m_title, 0, Qt::AlignVCenter);
    // Comes last because setStorage writes to both labels.
    setStorage(storage);
}

void NativeScriptLocationLabel::setStorage(NativeScriptStorage storage)
{
    m_content = content(storage);
    m_title->setText(m_content.title);
    setToolTip(m_content.toolTip);
    setAccessibleName(m_content.title);
    // A pixmap does not tell which symbol it shows, so the name is kept on the icon label as well.
    m_icon->setProperty("symbol", m_content.symbol);
    drawSymbol();
}

QString NativeScriptLocationLabel::text() const
{
    return m_title->text();
}

void NativeScriptLocationLabel::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The title label follows the new palette and font by itself; the pixmap has its colour and
    // size baked in.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        drawSymbol();
}

void NativeScriptLocationLabel::drawSymbol()
{
    // setFont in the constructor can send a font change before the icon label exists.
    if (!m_icon)
        return;
    // The symbol takes the caption's line height and the title's colour.
    const int side = fontMetrics().height();
    m_icon->setPixmap(SystemSymbol::pixmap(m_content.symbol, QSize(side, side),
                                           palette().color(QPalette::PlaceholderText), devicePixelRatioF()));
}
