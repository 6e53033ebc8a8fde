#include "board/NativeBoardNoticeView.h"

#include "document/DocumentSharedBoard.h"
#include "document/ScreenplayDocument.h"

NativeBoardNoticeView::NativeBoardNoticeView(ScreenplayDocument& document, QWidget* parent)
    : QLabel(parent)
    , m_document(&document)
{
    setWordWrap(true);
    setMargin(8);
    setAccessibleName(tr("Board notice"));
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
    if (m_stop)
        m_stop();
}

void NativeBoardNoticeView::refresh()
{
    DocumentSharedBoard* board = m_document ? m_document->sharedBoard() : nullptr;
    const std::optional<QString> notice = board ? board->boardNotice() : std::nullopt;
    setText(notice.value_or(QString()));
    setVisible(notice.has_value());
}
