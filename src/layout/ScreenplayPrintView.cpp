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
    m_layoutManager->setKeepsShapedText(true);
    ScreenplayTextBuilder::fill(*m_text, m_elements, true);
    m_pageCount = std::max(m_layoutManager->pagesFromLayout(), 1);
    m_runs = LaidOutGlyphRuns::fromDocument(*m_text);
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
    // The lines as the layout draws them, in black where their format gives no colour. The painter's
    // states nest as in the layout's own drawing, so that a PDF page's operators stay the same.
    painter.save();
    painter.translate(textLeft, textTop);
    painter.save();
    painter.setPen(QColor(Qt::black));
    m_runs.draw(painter, dirty.translated(-textLeft, -textTop));
    painter.restore();
    painter.restore();
}
