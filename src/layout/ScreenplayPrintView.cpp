#include "layout/ScreenplayPrintView.h"

#include "layout/ScreenplayLayoutManager.h"
#include "layout/ScreenplayPageFlowMode.h"
#include "layout/ScreenplayTextBuilder.h"

#include <QPageLayout>
#include <QPainter>
#include <QTextDocument>

using namespace ScreenplayPageGeometry;

ScreenplayPrintView::ScreenplayPrintView(QList<ScreenplayElement> elements)
    : m_elements(std::move(elements))
    , m_text(std::make_unique<QTextDocument>())
{
    m_text->setUndoRedoEnabled(false);
    m_layoutManager = ScreenplayLayoutManager::install(m_text.get());
    ScreenplayTextBuilder::fill(*m_text, m_elements, true);
    m_pageCount = std::max(m_layoutManager->pagesFromLayout(), 1);
}

ScreenplayPrintView::~ScreenplayPrintView() = default;

QSizeF ScreenplayPrintView::size() const
{
    return QSizeF(pageWidth, m_pageCount * pageStride - pageGap);
}

QRectF ScreenplayPrintView::rectForPage(int page)
{
    return QRectF(0, std::max(page - 1, 0) * pageStride, pageWidth, pageHeight);
}

QPageLayout ScreenplayPrintView::pageLayout()
{
    return QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point);
}

void ScreenplayPrintView::draw(QPainter& painter, const QRectF& dirty) const
{
    painter.fillRect(dirty, Qt::white);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = dirty.translated(-textLeft, -textTop);
    context.palette.setColor(QPalette::Text, Qt::black);
    painter.save();
    painter.translate(textLeft, textTop);
    m_layoutManager->draw(&painter, context);
    painter.restore();
}
