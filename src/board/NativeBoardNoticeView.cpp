/*
 * Shows the shared board's notice in a wrapping label and hides the label while there is none. The
 * constructor, the board's watch callback and the document's changed signal all lead to refresh(),
 * which rereads the current state and so does not care which of them came first.
 */
#include "board/NativeBoardNoticeView.h"

#include "document/DocumentSharedBoard.h"

#include <QLabel>
#include <QVBoxLayout>

NativeBoardNoticeView::NativeBoardNoticeView(ScreenplayDocument& document, QWidget* parent)
    : QWidget(parent)
    , m_document(&document)
    , m_label(new QLabel(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_label);
    m_label->setWordWrap(true);
    m_label->setMargin(8);
    m_label->setAccessibleName(tr("Board notice"));
    // Without a shared board at this point m_stop stays empty; a board that appears later is still
    // picked up, because refresh() asks the document again on each change.
    if (DocumentSharedBoard* board = document.sharedBoard())
        m_stop = board->watch([self = QPointer(this)] {
            if (self)
                self->refresh();
        });
    connect(&document, &ScreenplayDocument::changed, this, &NativeBoardNoticeView::refresh);
    refresh();
}

NativeBoardNoticeView::~NativeBoardNoticeView()
{
    // Calling an empty std::function throws, hence the test.
    if (m_stop)
        m_stop();
}

bool NativeBoardNoticeView::isShowing() const { return isVisible() && m_label->isVisible(); }

QString NativeBoardNoticeView::text() const { return m_label->text(); }

void NativeBoardNoticeView::refresh()
{
    DocumentSharedBoard* board = m_document ? m_document->sharedBoard() : nullptr;
    const std::optional<QString> notice = board ? board->boardNotice() : std::nullopt;
    m_label->setText(notice.value_or(QString()));
    m_label->setVisible(notice.has_value());
}
