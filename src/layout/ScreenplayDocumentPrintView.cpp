/*
 * Places the title page above the script in one tall strip, and paints either a region of it or
 * single pages onto a paged device. The render overloads for intervals and ranges turn their
 * request into a list of page indices, and the one that takes a callback does the painting, page
 * by page through drawPage(). Indices count from 0, the title page, while page ranges count from
 * 1.
 */
#include "layout/ScreenplayDocumentPrintView.h"

#include "layout/LayoutLogging.h"
#include "layout/ScreenplayPageFlowMode.h"
#include "model/QuirewellDocumentModel.h"

#include <QPageRanges>
#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>

using namespace ScreenplayPageGeometry;

ScreenplayDocumentPrintView::ScreenplayDocumentPrintView(const QuirewellDocumentModel& model,
                                                         ScreenplayPrintView::Layout layout)
    : m_titlePage(model)
    , m_screenplay(model.elements, layout)
{}

QSizeF ScreenplayDocumentPrintView::size() const
{
    // No gap follows the last page: two pages give 816 + 792 = 1608 points.
    return QSizeF(pageWidth, pageCount() * pageStride - pageGap);
}

void ScreenplayDocumentPrintView::draw(QPainter& painter, const QRectF& dirty) const
{
    const QRectF titleRect = rectForPage(1);
    if (dirty.intersects(titleRect))
        m_titlePage.draw(painter, dirty.intersected(titleRect));
    const QRectF scriptRect(QPointF(0, pageStride), m_screenplay.size());
    if (dirty.intersects(scriptRect)) {
        painter.save();
        painter.translate(0, pageStride);
        // The script's view has its own origin one stride down, so the region moves up as the
        // painter moves down: y = 900 in the strip is y = 84 in the script.
        m_screenplay.draw(painter, dirty.intersected(scriptRect).translated(0, -pageStride));
        painter.restore();
    }
}

void ScreenplayDocumentPrintView::drawPage(QPainter& painter, int index, PdfGlyphTexts* texts) const
{
    if (index <= 0) {
        m_titlePage.draw(painter, QRectF(0, 0, pageWidth, pageHeight), texts);
        return;
    }
    // The script numbers its pages from 1, and index 0 is the title page, so the index serves as
    // the script's page number unchanged.
    const QRectF page = ScreenplayPrintView::rectForPage(index);
    painter.save();
    painter.translate(-page.topLeft());
    m_screenplay.draw(painter, page, texts);
    painter.restore();
}

bool ScreenplayDocumentPrintView::render(QPagedPaintDevice& device) const
{
    return render(device, 0, pageCount());
}

bool ScreenplayDocumentPrintView::render(QPagedPaintDevice& device, int first, int end, PdfGlyphTexts* texts) const
{
    QList<int> pages;
    first = std::clamp(first, 0, pageCount());
    // Clamped against the clamped `first`, so a reversed interval becomes an empty one. With 10
    // pages, 8 to 20 renders indices 8 and 9.
    end = std::clamp(end, first, pageCount());
    for (int index = first; index < end; ++index)
        pages.append(index);
    return renderPages(device, pages, texts);
}

bool ScreenplayDocumentPrintView::render(QPagedPaintDevice& device, const QPageRanges& ranges) const
{
    if (ranges.isEmpty())
        return render(device);
    QList<int> pages;
    for (const QPageRanges::Range& range : ranges.toRangeList()) {
        // With 10 pages, the range 9 to 12 is cut to 9 and 10 and gives indices 8 and 9.
        for (int page = std::max(range.from, 1); page <= std::min(range.to, pageCount()); ++page)
            pages.append(page - 1);
    }
    if (pages.isEmpty()) {
        qCWarning(lcLayout) << "the pages asked for are past the last page" << pageCount();
        return false;
    }
    return renderPages(device, pages);
}

bool ScreenplayDocumentPrintView::renderPages(QPagedPaintDevice& device, const QList<int>& pages,
                                              PdfGlyphTexts* texts) const
{
    if (pages.isEmpty()) {
        // A device painted on for no page holds one blank page, as it always has.
        QPainter painter;
        if (!painter.begin(&device)) {
            qCWarning(lcLayout) << "cannot paint on the print device";
            return false;
        }
        return painter.end();
    }
    // The callback holds `i` by reference, which is fine because render() calls it only before
    // returning.
    qsizetype i = 0;
    return render(
        device, [&] { return i < pages.size() ? pages[i++] : -1; }, texts);
}

bool ScreenplayDocumentPrintView::render(QPagedPaintDevice& device, const std::function<int()>& next,
                                         PdfGlyphTexts* texts) const
{
    // Asked for before the painter begins, so that a device is not started for no page.
    int index = next();
    if (index < 0)
        return false;
    QPainter painter;
    if (!painter.begin(&device)) {
        qCWarning(lcLayout) << "cannot paint on the print device";
        return false;
    }
    // The smaller ratio keeps the proportions and fits the whole page: a 595 x 842 device gives
    // 0.972 by width and 1.063 by height, so 0.972 is used.
    const double scale = std::min(device.width() / pageWidth, device.height() / pageHeight);
    for (bool first = true; index >= 0; index = next(), first = false) {
        // Beginning to paint already opens the device's first page, so a new one is needed only
        // from the second on.
        if (!first && !device.newPage()) {
            qCWarning(lcLayout) << "the print device refused page" << index + 1;
            painter.end();
            return false;
        }
        // Restored after each page, or the scales would multiply: a scale of 2 would be 4 on the
        // second page.
        painter.save();
        painter.scale(scale, scale);
        drawPage(painter, index, texts);
        painter.restore();
    }
    return painter.end();
}
