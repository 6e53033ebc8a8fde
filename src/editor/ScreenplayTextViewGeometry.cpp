// The text view's page geometry: its size for the page count and view mode, the page breaks of the
// normal view, which page is in view and which holds the caret, and painting.
#include "editor/ScreenplayTextView.h"

#include "editor/ScreenplayCanvasView.h"
#include "editor/ScreenplayScriptNoteLayer.h"
#include "layout/ScreenplayFormatting.h"
#include "layout/ScreenplayLayoutManager.h"

#include <QAbstractTextDocumentLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <cmath>

namespace {

// All lengths here are logical units, before m_scale is applied. In page view sheets of 792 repeat
// every 816, which leaves a gap of 24 between them; normal view stacks pages without a gap.
constexpr qreal pageWidth = 612;
constexpr qreal pageHeight = 792;
constexpr qreal pageStride = 816;
constexpr qreal speedPageHeight = 648;

// Distance from the top of one page to the top of the next. The return after the switch only
// serves a value outside the enumerators.
qreal stride(NativeEditorViewMode mode)
{
    switch (mode) {
    case NativeEditorViewMode::Normal:
        return pageHeight;
    case NativeEditorViewMode::Page:
        return pageStride;
    case NativeEditorViewMode::Speed:
    case NativeEditorViewMode::BeatBoard:
        return speedPageHeight;
    }
    return pageStride;
}

qreal topInset(NativeEditorViewMode mode)
{
    return mode == NativeEditorViewMode::Speed ? 36 : 72;
}

} // namespace

// Records the mode before anything is laid out again, because the page calculations read
// m_viewMode. The break offsets go too: continuousPageBreakOffsets() looks at its cache before it
// looks at the mode.
void ScreenplayTextView::setViewMode(NativeEditorViewMode mode)
{
    if (m_viewMode == mode)
        return;
    m_viewMode = mode;
    m_cachedBreakOffsets.reset();
    // The beat board keeps the text flowing as in speed view.
    m_layout->setPageFlowMode(mode == NativeEditorViewMode::Normal     ? ScreenplayPageFlowMode::Normal
                                  : mode == NativeEditorViewMode::Page ? ScreenplayPageFlowMode::Page
                                                                       : ScreenplayPageFlowMode::Speed);
    // The cast gives null when the view does not sit directly in a canvas, and then there is no
    // surrounding layout to update.
    if (auto* canvas = qobject_cast<ScreenplayCanvasView*>(parentWidget()))
        canvas->updateLayout();
    viewport()->update();
}

void ScreenplayTextView::setScale(qreal scale)
{
    // Differences below a millionth count as rounding and cause no resize.
    if (std::abs(m_scale - scale) < 1e-6)
        return;
    m_scale = scale;
    applyPixelGeometry();
}

void ScreenplayTextView::setTextContainerInset(const QPointF& inset)
{
    if (m_inset == inset)
        return;
    m_inset = inset;
    viewport()->update();
}

// Changes the size in logical units and derives the widget's pixels from it. The signal goes out
// for any change of size, while the delegate hears only of a width that moved by more than 1 from
// the last one reported.
void ScreenplayTextView::setLogicalSize(const QSizeF& size)
{
    if (m_logicalSize == size)
        return;
    m_logicalSize = size;
    applyPixelGeometry();
    if (std::abs(size.width() - m_previousWidth) > 1.0) {
        m_previousWidth = size.width();
        m_cachedBreakOffsets.reset();
        if (m_delegate)
            m_delegate->screenplayTextViewDidChangeWidth(*this);
    }
    Q_EMIT logicalSizeChanged();
}

// Rounds up so that a fraction of a pixel is not cut off: a width of 612 at scale 1.1 is 673.2 and
// becomes 674. The repaint is requested even when the size stays the same, because the scale may
// still have changed.
void ScreenplayTextView::applyPixelGeometry()
{
    const QSize pixels(int(std::ceil(m_logicalSize.width() * m_scale)),
                       int(std::ceil(m_logicalSize.height() * m_scale)));
    if (size() != pixels)
        resize(pixels);
    viewport()->update();
}

// Works out the page count and logical size, either from the height the layout used or, without
// ensuringLayout, from an estimate. The estimate never lowers the count; a measured height can.
void ScreenplayTextView::updatePageGeometry(int minimumPageCount, bool ensuringLayout)
{
    const int old = m_pageCount;
    const qreal bottom = ensuringLayout ? m_layout->usedHeight() : std::max(minimumPageCount, old) * speedPageHeight;
    // Taking 1 off keeps text that exactly fills a page from opening another: in normal view a
    // bottom of 792 gives 791 / 792, so one page, while 794 gives two.
    const int measured = int(std::floor(std::max(bottom - 1, 0.0) / stride(m_viewMode))) + 1;
    // Laid out, the pages are those the text fills, so that the page view, the page count and print
    // end on the script's last line; the estimate only stands in until the text is laid out.
    const int count = ensuringLayout ? std::max(measured, 1) : std::max({old, minimumPageCount, measured, 1});
    m_pageCount = count;
    // Page view has no gap below its last sheet, so three pages are 3 * 816 - 24 = 2424 high. The
    // other views take the text height plus margins, never less than one page, and keep a width
    // that is already larger than the page.
    QSizeF size;
    if (m_viewMode == NativeEditorViewMode::Page)
        size = QSizeF(pageWidth, count * pageStride - 24);
    else
        size = QSizeF(std::max(m_logicalSize.width(), pageWidth),
                      std::max(bottom + topInset(m_viewMode) + 72, pageHeight));
    if (size != m_logicalSize) {
        m_maximumLogicalSize = size;
        setLogicalSize(size);
        viewport()->update();
    } else if (count != old) {
        m_cachedBreakOffsets.reset();
        viewport()->update();
    }
}

// Offsets count from the top of the text, not from the widget: three pages give 720 and 1512.
// Painting adds the inset, while currentPage() compares them directly with line positions.
QList<qreal> ScreenplayTextView::continuousPageBreakOffsets() const
{
    if (m_cachedBreakOffsets)
        return *m_cachedBreakOffsets;
    if (m_viewMode != NativeEditorViewMode::Normal || m_pageCount < 2)
        return {};
    QList<qreal> offsets;
    for (int k = 1; k < m_pageCount; ++k)
        offsets.append(k * pageHeight - 72);
    m_cachedBreakOffsets = offsets;
    return offsets;
}

// Picks the page with the largest share of the visible band. In page view with an inset of 72, a
// band from 400 to 1300 becomes 328 to 1228; the first page shows 392 of it and the second 484, so
// the answer is 2. On a tie the earlier page wins.
std::optional<int> ScreenplayTextView::pageInView(qreal visibleTop, qreal visibleBottom) const
{
    if (m_viewMode == NativeEditorViewMode::BeatBoard)
        return 1;
    const qreal top = visibleTop - m_inset.y();
    // Keeps the band from having a negative height when the given bottom lies above the top.
    const qreal bottom = std::max(top, visibleBottom - m_inset.y());
    qreal margin = 72;
    qreal step = pageHeight;
    qreal height = pageHeight;
    if (m_viewMode == NativeEditorViewMode::Page) {
        step = pageStride;
    } else if (m_viewMode == NativeEditorViewMode::Speed) {
        margin = 0;
        step = speedPageHeight;
        height = speedPageHeight;
    }
    const int last = std::max(m_pageCount, 1) - 1;
    // Adding the margin turns a position in the text into one measured from the first page's top
    // edge. The clamp keeps a band above or below the script on an existing page.
    const auto index = [&](qreal y) { return std::clamp(int(std::floor((y + margin) / step)), 0, last); };
    const int first = index(top);
    int best = first;
    // A band lying wholly in the gap between sheets gives no page a positive share, and the page
    // it was first assigned to stands.
    qreal bestShare = 0;
    for (int p = first; p <= std::max(first, index(bottom)); ++p) {
        const qreal share = std::min(p * step - margin + height, bottom) - std::max(p * step - margin, top);
        if (share > bestShare) {
            bestShare = share;
            best = p;
        }
    }
    return best + 1;
}

int ScreenplayTextView::currentPage() const
{
    const qsizetype length = textLength();
    if (length == 0 || m_viewMode == NativeEditorViewMode::BeatBoard)
        return 1;
    // A caret behind the last character has none of its own to look up, so the last character
    // stands for it.
    const qsizetype position = std::min(selectedRange().location, length - 1);
    const QTextBlock block = document()->findBlock(int(position));
    const QTextLayout* layout = block.layout();
    // A paragraph without laid-out lines has no position yet; the last known page is reported
    // instead.
    if (!layout || layout->lineCount() == 0)
        return std::max(m_pageCount, 1);
    const QTextLine line = layout->lineForTextPosition(int(position - block.position()));
    const int lineNumber = line.isValid() ? line.lineNumber() : 0;
    const qreal y = m_layout->lineRect(block, lineNumber).top();
    switch (m_viewMode) {
    case NativeEditorViewMode::Speed:
        return std::max(int(std::floor(y / speedPageHeight)) + 1, 1);
    case NativeEditorViewMode::Page:
        return std::max(int(std::floor(y / pageStride)) + 1, 1);
    default: {
        int page = 1;
        // A line that starts exactly on a break belongs to the page after it: top 720 is page 2,
        // 719 is still page 1.
        for (qreal offset : continuousPageBreakOffsets()) {
            if (offset <= y)
                ++page;
        }
        return page;
    }
    }
}

// Follows the moving end of the selection, not its start or its full extent.
QRectF ScreenplayTextView::selectedRangeRect() const
{
    return caretRect(textCursor().position());
}

// Gives the caret in logical units with the inset included, so callers still have to apply
// m_scale. Without a laid-out line it falls back to the top of the text at the font's height.
QRectF ScreenplayTextView::caretRect(qsizetype at) const
{
    const qsizetype position = std::clamp<qsizetype>(at, 0, textLength());
    const QTextBlock block = document()->findBlock(int(position));
    const QTextLayout* layout = block.layout();
    const qreal fallbackHeight = ScreenplayFormatting::font().pixelSize();
    if (!block.isValid() || !layout || layout->lineCount() == 0)
        return QRectF(m_inset.x(), m_inset.y(), 1, fallbackHeight);
    const int offset = int(position - block.position());
    const QTextLine line = layout->lineForTextPosition(offset);
    const QTextLine chosen = line.isValid() ? line : layout->lineAt(layout->lineCount() - 1);
    // Height and top come from the layout's band for the line, the x position from the line
    // itself.
    const QRectF band = m_layout->lineRect(block, chosen.lineNumber());
    const qreal x = chosen.cursorToX(offset);
    return QRectF(m_inset.x() + x, m_inset.y() + band.top(), 1, band.height() > 0 ? band.height() : fallbackHeight);
}

// Takes the inset off again, as the layout counts from the text's origin. The fuzzy hit finds the
// nearest position for a point beside the text.
int ScreenplayTextView::positionAt(const QPointF& point) const
{
    return m_layout->hitTest(point - m_inset, Qt::FuzzyHit);
}

// The area arrives in layout coordinates, so the inset is added first and the scale applied after;
// the other way round the inset would stay unscaled.
void ScreenplayTextView::layoutChangedArea(const QRectF& area)
{
    const QRectF whole(0, 0, 1e9, 1e9); // the layout's "everything"
    if (area == whole || !area.isValid()) {
        viewport()->update();
        return;
    }
    const QRectF shown = area.translated(m_inset);
    const QRectF pixels(shown.topLeft() * m_scale, shown.size() * m_scale);
    // The 2 pixels on each side cover what rounding and line edges may paint outside the exact
    // area.
    viewport()->update(pixels.intersected(QRectF(viewport()->rect())).toAlignedRect().adjusted(-2, -2, 2, 2));
}

void ScreenplayTextView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.scale(m_scale, m_scale);
    // The event counts in pixels while the painter is already scaled, so the rectangle is divided
    // by the scale before it is passed on.
    const QRectF dirty = QRectF(event->rect()).adjusted(-1, -1, 1, 1);
    paintContents(painter, QRectF(dirty.topLeft() / m_scale, dirty.size() / m_scale));
    notePaintedCaret(*event);
    m_scriptNoteLayer->didDraw();
}

// Paints from back to front: page, text with selections and caret, suggestion, page separators,
// note markers. The dirty rectangle is in logical units with the inset included.
void ScreenplayTextView::paintContents(QPainter& painter, const QRectF& dirty) const
{
    const QColor page = ScreenplayFormatting::pageBackgroundColor(palette());
    if (m_viewMode == NativeEditorViewMode::Page) {
        const int first = std::max(int(std::floor(dirty.top() / pageStride)), 0);
        const int lastVisible = int(std::floor(dirty.bottom() / pageStride));
        // Stops at the last page; when the dirty area lies below it, last is smaller than first
        // and nothing is filled.
        const int last = std::min(std::max(first, lastVisible), m_pageCount - 1);
        for (int p = first; p <= last; ++p)
            painter.fillRect(QRectF(0, p * pageStride, pageWidth, pageHeight), page);
    } else {
        painter.fillRect(QRectF(QPointF(0, 0), m_logicalSize), page);
    }

    painter.save();
    painter.translate(m_inset);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    context.palette.setColor(QPalette::Text,
                             ScreenplayFormatting::textFormat(ElementType::Action, false, false).foreground().color());
    // The painter has been moved by the inset, so the clip has to be moved back by it to match the
    // layout's coordinates.
    context.clip = dirty.translated(-m_inset);
    // Extra selections (the read-aloud highlight) lie under the writer's selection.
    for (const QTextEdit::ExtraSelection& extra : extraSelections())
        context.selections.append(QAbstractTextDocumentLayout::Selection{extra.cursor, extra.format});
    const QTextCursor cursor = textCursor();
    if (cursor.hasSelection()) {
        QAbstractTextDocumentLayout::Selection selection;
        selection.cursor = cursor;
        selection.format.setBackground(
            palette().brush(hasFocus() ? QPalette::Active : QPalette::Inactive, QPalette::Highlight));
        selection.format.setForeground(
            palette().brush(hasFocus() ? QPalette::Active : QPalette::Inactive, QPalette::HighlightedText));
        context.selections.append(selection);
    }
    // Left unset, the context's cursor position is -1 and the layout draws no caret.
    if (hasFocus() && m_caretShown && !isReadOnly())
        context.cursorPosition = cursor.position();
    m_layout->draw(&painter, context);
    // Takes the inset off the painter before the suggestion, the separators and the markers are
    // drawn; the separators add it themselves.
    painter.restore();
    paintScriptAssistSuggestion(painter);

    if (m_viewMode == NativeEditorViewMode::Normal) {
        const QList<qreal> offsets = continuousPageBreakOffsets();
        if (!offsets.isEmpty()) {
            QColor separator = palette().color(QPalette::Mid);
            separator.setAlphaF(0.72f);
            painter.save();
            painter.setPen(QPen(separator, 1));
            // Centres the page width in a wider view: at 800 the line starts at 94. A narrower
            // view starts it at 0.
            const qreal left = std::max(std::floor((m_logicalSize.width() - pageWidth) / 2), 0.0);
            for (qreal offset : offsets) {
                const qreal y = m_inset.y() + offset;
                if (y < dirty.top() - 1 || y > dirty.bottom() + 1)
                    continue;
                // The half puts a line of width 1 on the middle of a pixel row at scale 1, where
                // it covers one row instead of straddling two.
                const qreal line = std::floor(y) + 0.5;
                painter.drawLine(QPointF(left, line), QPointF(left + pageWidth, line));
            }
            painter.restore();
        }
    }
    // Markers lie on top of the text.
    m_scriptNoteLayer->drawScriptNotes(painter, dirty);
}
