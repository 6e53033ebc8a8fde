/*
 * Shows the library's current open message as plain text under a divider, and shows nothing while
 * there is none. The constructor builds the divider and label, subscribes to the library's changed
 * signal, then draws once itself; each later change runs the same redraw.
 */
#include "shared_library_views/NativeSharedOpenMessage.h"

#include "library/LibraryStyle.h"
#include "shared_library/NativeSharedLibrary.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

NativeSharedOpenMessage::NativeSharedOpenMessage(NativeSharedLibrary& shared, QWidget* parent)
    : QWidget(parent)
    , m_shared(shared)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    layout->addWidget(divider);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("openMessage"));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setContentsMargins(28, 10, 28, 10);
    m_text->setFont(LibraryStyle::font(LibraryStyle::TextStyle::caption));
    LibraryStyle::setTextColor(*m_text, LibraryStyle::secondary(*this));
    layout->addWidget(m_text);
    connect(&shared, &NativeSharedLibrary::changed, this, &NativeSharedOpenMessage::redraw);
    // The signal reports only later changes, so the present state is drawn here, after m_text
    // exists for redraw to write to.
    redraw();
}

QString NativeSharedOpenMessage::text() const
{
    return m_text->text();
}

void NativeSharedOpenMessage::redraw()
{
    const std::optional<QString>& message = m_shared.openMessage();
    m_text->setText(message.value_or(QString()));
    // Hides the divider along with the text, so the parent's layout gives the widget no room.
    setVisible(message.has_value());
}
