/*
 * Keeps a single note form in a pop-up frame and places that frame against an anchor rectangle.
 * The fixed-size layout constraint ties the frame to its form's size hint, so swapping the form
 * also resizes the frame.
 */
#include "editor/ScriptNotePopover.h"

#include "editor/NativeScriptNoteEditor.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

ScriptNotePopover::ScriptNotePopover(QWidget* parent)
    : QFrame(parent, Qt::Popup)
{
    setFrameShape(QFrame::StyledPanel);
    // Closing only hides the popover, so the same object can be shown again.
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

NativeScriptNoteEditor* ScriptNotePopover::content() const
{
    return m_content;
}

void ScriptNotePopover::setContent(NativeScriptNoteEditor* content)
{
    if (m_content) {
        m_content->hide();
        layout()->removeWidget(m_content);
        m_content->deleteLater();
    }
    m_content = content;
    content->setParent(this);
    layout()->addWidget(content);
    content->show();
}

void ScriptNotePopover::showRelativeTo(const QRect& anchor)
{
    adjustSize();
    const QSize size = sizeHint().expandedTo(minimumSizeHint());
    QPoint at(anchor.right() + 1, anchor.center().y() - size.height() / 2);
    if (const QScreen* screen = QGuiApplication::screenAt(anchor.center())) {
        const QRect area = screen->availableGeometry();
        // With an area ending at 999, an anchor from 930 to 950 and a width of 300, x starts at
        // 951, overruns the area and becomes 630.
        if (at.x() + size.width() > area.right())
            at.setX(anchor.left() - size.width()); // no room on the right: the left edge
        // The inner max keeps the upper bound from falling below the lower one, which std::clamp
        // requires; a popover wider than the screen starts at its left edge.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - size.width())));
        at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - size.height())));
    }
    move(at);
    show();
    if (m_content)
        m_content->setFocus(Qt::PopupFocusReason);
}
