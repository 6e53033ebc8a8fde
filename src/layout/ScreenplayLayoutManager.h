#pragma once

#include "layout/ScreenplayTextContainer.h"
#include "layout/UnbrokenRuns.h"

#include <QAbstractTextDocumentLayout>
#include <QList>

#include <limits>

class QTextBlock;
class QTextDocument;
class QTextLayout;
class QTextLine;

// Lays out a document of screenplay paragraphs as pages: every paragraph is broken into lines at its
// block format's margins (the column is its text container), and every line is then placed by the
// container on the page bands of the flow mode, with the paragraph's space before on its first line.
// Line breaks depend only on a paragraph's own text and format, so an edit breaks the edited
// paragraphs again and only re-places the lines after them.
//
// The editor's text view, the page view and printing all use this one layout; printing reads it in
// page mode. It also records which stretch of the text the edits since the owner's last reset left
// untouched, so that the editor can rebuild only the elements that changed.
class ScreenplayLayoutManager : public QAbstractTextDocumentLayout {
    Q_OBJECT

public:
    // How many characters at the start and the end of the text no edit has touched since the last
    // reset, and the sum of the edits' length changes.
    struct Untouched {
        qint64 prefix = 0;
        qint64 suffix = 0;
        qint64 growth = 0;

        // The value the owner sets after taking in the text: nothing edited since.
        static constexpr Untouched reset()
        {
            return {std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max(), 0};
        }
        friend bool operator==(const Untouched&, const Untouched&) = default;
    };

    // Makes a layout manager in page mode the layout of `document` (which owns it) and lays the text out.
    static ScreenplayLayoutManager* install(QTextDocument* document);

    // With progressive layout on, a paragraph longer than `progressiveLength` units is broken into lines
    // a slice at a time, between turns of the event loop, so that opening or pasting it never holds the
    // main thread for long; until it is done, its rest counts as lines of its last line's height at the
    // rate of its first slice, and pages and places after it follow that estimate. Off by default:
    // printing and tests read complete pages.
    static constexpr int progressiveLength = 1 << 16;
    void setProgressive(bool progressive);
    // Whether a paragraph still waits for some of its lines.
    bool isComplete() const { return m_pending.isEmpty(); }
    // Breaks whatever is still waiting, now.
    void complete();

    // Keeps every paragraph's shaped text after its lines are broken (off by default: it costs about
    // 30 bytes a character), so that a layout made to be drawn many times, or read as glyphs, is not
    // shaped again for each drawing. Takes effect for paragraphs broken from then on.
    void setKeepsShapedText(bool keeps) { m_keepsShapedText = keeps; }

    ScreenplayPageFlowMode pageFlowMode() const { return m_container.pageFlowMode(); }
    // Sets the flow mode of the manager and its container and places every line again.
    void setPageFlowMode(ScreenplayPageFlowMode mode);
    const ScreenplayTextContainer& textContainer() const { return m_container; }

    Untouched untouched() const { return m_untouched; }
    void setUntouched(Untouched untouched) { m_untouched = untouched; }

    // Where the first paragraph starts, in container coordinates: 0 unless the document holds the text that
    // follows another's (a long script laid out in parts), whose lines then fall on the pages they would
    // fall on in one document. Setting it places every line again.
    double top() const { return m_top; }
    void setTop(double top);

    // The bottom of the last line, in container coordinates.
    double usedHeight() const;
    // The pages the laid-out text fills in page or normal mode, at least 1: a text whose last line ends
    // within 0.001 points past a page boundary does not add a page.
    int pagesFromLayout() const;
    static int pagesFromBottom(double bottom, double stride);
    // The box of one line's text in container coordinates: its aligned text's left edge and width, and
    // the 12-point band the line occupies (below any space before). Empty for a line that does not exist.
    QRectF lineRect(const QTextBlock& block, int lineNumber) const;

    void draw(QPainter* painter, const PaintContext& context) override;
    int hitTest(const QPointF& point, Qt::HitTestAccuracy accuracy) const override;
    int pageCount() const override;
    QSizeF documentSize() const override;
    QRectF frameBoundingRect(QTextFrame* frame) const override;
    QRectF blockBoundingRect(const QTextBlock& block) const override;

protected:
    // Every notification counts as an edit, including the whole-text ones the document sends when its
    // page size changes: the untouched stretch can only shrink, which is never wrong.
    void documentChanged(int from, int charsRemoved, int charsAdded) override;

private:
    explicit ScreenplayLayoutManager(QTextDocument* document);

    // A paragraph left in the middle of its line breaking, to go on with later.
    struct Pending {
        QTextLayout* layout = nullptr; // identity only: its block may be gone
        int position = 0;              // of the block, kept up to date through edits
        int length = 0;
        int start = 0; // the first unit not yet on a line
        bool characterMode = false;
        UnbrokenRuns runs;
        int estimatedLines = 0; // lines the whole paragraph is taken to hold until it is done
        double blockTop = 0;    // where it was last placed
        double nextLineTop = 0; // where its next line goes
    };

    void breakLines(const QTextBlock& block);
    // Adds lines to `pending` until `units` more of its text are on lines or it is done; answers done.
    bool continueLines(const QTextBlock& block, Pending& pending, int units);
    void breakPendingSlice();
    void schedulePending();
    // Follows an edit with the pending paragraphs' positions; those it touched are dropped.
    void notePendingEdit(int from, int charsRemoved, int charsAdded);
    Pending* pendingFor(const QTextBlock& block);
    // Places lines [first, end) of `block` from `y` on (setting `blockTop` at line 0) and answers the
    // bottom of the last; lines past those broken so far only take their room.
    double placeLines(const QTextBlock& block, int first, int end, double y, double& blockTop);
    // Places the lines of every block from `blockNumber` on. Blocks after `lastChanged` whose text and
    // format did not change, and which start where they started before the edit (`blockDelta` blocks
    // later or earlier), keep their places, and so do all after them: placing stops there.
    void placeFrom(int blockNumber, int lastChanged = std::numeric_limits<int>::max(), int blockDelta = 0);
    double lineHeight(const QTextBlock& block, const QTextLine& line) const;
    double textTop(const QTextBlock& block, const QTextLine& line) const;
    int firstBlockBelow(double y) const;

    ScreenplayTextContainer m_container;
    Untouched m_untouched;
    QList<double> m_blockBottoms; // by block number: the bottom of the block's last line
    double m_top = 0;
    double m_descent = 0; // of the document's font: where fixed-height lines put their baseline
    bool m_installing = false;
    bool m_progressive = false;
    bool m_keepsShapedText = false;
    bool m_sliceScheduled = false;
    QList<Pending> m_pending;
    QList<QTextLayout*> m_leftOpen; // layouts of paragraphs an edit touched while they were pending
};
