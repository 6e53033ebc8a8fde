/*
 * Holds a window's restored cards and board notice; both setters stay silent when the value is
 * unchanged, so listeners hear real changes only.
 */
#include "shared_adapters/binding/NativeSharedBoardWindow.h"

#include "shared_adapters/binding/NativeSharedEditorBinding.h"

void NativeSharedBoardWindow::setRestoredCards(QSet<QString> keys)
{
    if (keys == m_restoredCards)
        return;
    m_restoredCards = std::move(keys);
    Q_EMIT restoredCardsChanged();
}

void NativeSharedBoardWindow::sayCannotEdit()
{
    if (m_boardSaid)
        return;
    // Set before the signal, so a slot that calls sayCannotEdit again returns at the check above.
    m_boardSaid = true;
    m_boardNotice = QString::fromUtf8(cannotEditNotice);
    Q_EMIT boardNoticeChanged();
}

void NativeSharedBoardWindow::sayTooLarge()
{
    setBoardNotice(QString::fromUtf8(NativeSharedEditorBinding::tooMuchText));
}

void NativeSharedBoardWindow::setBoardNotice(std::optional<QString> notice)
{
    if (notice == m_boardNotice)
        return;
    m_boardNotice = std::move(notice);
    Q_EMIT boardNoticeChanged();
}
