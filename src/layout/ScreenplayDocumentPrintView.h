#pragma once

#include "layout/ScreenplayPrintView.h"
#include "layout/TitlePagePrintView.h"

#include <functional>

class QPageRanges;
class QPagedPaintDevice;
struct QuirewellDocumentModel;

// The whole printed script: the title page as page 0, then the script's pages, stacked 816 points
// apart in one tall view (page N is the 612 x 792 rectangle at y = N x 816). Printing and PDF export
// both render this view page by page; it is built from a snapshot of the model and laid out once.
class ScreenplayDocumentPrintView {
public:
    // `layout` says when the script's pages are laid out (see ScreenplayPrintView).
    explicit ScreenplayDocumentPrintView(const QuirewellDocumentModel& model,
                                         ScreenplayPrintView::Layout layout = ScreenplayPrintView::Layout::Now);

    const TitlePagePrintView& titlePageView() const { return m_titlePage; }
    const ScreenplayPrintView& screenplayView() const { return m_screenplay; }
    // The script's pages plus the title page: at least 2.
    int pageCount() const { return m_screenplay.pageCount() + 1; }
    QSizeF size() const;
    // The rectangle of page n (from 1, the title page being page 1) in the tall view.
    static QRectF rectForPage(int page) { return ScreenplayPrintView::rectForPage(page); }

    // Draws the part of the tall view inside `dirty`; the gaps between pages are left unpainted.
    void draw(QPainter& painter, const QRectF& dirty) const;
    // Draws page `index` (0 is the title page) with its top-left corner at the painter's origin;
    // `texts`, when given, is told the glyphs drawn.
    void drawPage(QPainter& painter, int index, PdfGlyphTexts* texts = nullptr) const;
    // Renders every page in order onto a paged device (a PDF writer or a printer), one page each; a
    // 612 x 792 page is scaled to fit the device's page from its top-left corner. False when the device
    // cannot be painted on or refuses a new page.
    bool render(QPagedPaintDevice& device) const;
    // The same for pages [first, end) (0 is the title page) only; `texts`, when given, is told the glyphs
    // drawn, for a PDF writer's text maps.
    bool render(QPagedPaintDevice& device, int first, int end, PdfGlyphTexts* texts = nullptr) const;
    // The same for the pages `ranges` names, numbered from 1 as the print panel counts them (the title
    // page is page 1), in order; pages past the last are left out. An empty `ranges` renders every page.
    // False also when the ranges name no page of this view.
    bool render(QPagedPaintDevice& device, const QPageRanges& ranges) const;
    // The same for the pages `next` gives, one index at a time, until it gives -1: for pages drawn while
    // the script is laid out in another thread, `next` waiting for each to be laid out. False also when
    // it gives no page at all (nothing is painted then).
    bool render(QPagedPaintDevice& device, const std::function<int()>& next, PdfGlyphTexts* texts = nullptr) const;
    // Whether pages may be drawn in other threads, several at once (see ScreenplayPrintView).
    bool drawsFromAnyThread() const { return m_screenplay.drawsFromAnyThread(); }

private:
    // Renders the pages of the given indices (0 is the title page), in that order.
    bool renderPages(QPagedPaintDevice& device, const QList<int>& pages, PdfGlyphTexts* texts = nullptr) const;

    TitlePagePrintView m_titlePage;
    ScreenplayPrintView m_screenplay;
};
