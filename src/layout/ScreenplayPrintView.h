#pragma once

#include "layout/LaidOutGlyphRuns.h"
#include "model/ScreenplayElement.h"

#include <QList>
#include <QRectF>
#include <QSizeF>

#include <memory>
#include <mutex>

class QPageLayout;
class QPainter;
class QTextDocument;
class ScreenplayLayoutManager;

// The script's pages as one tall view: page k (from 1) is the 612 x 792 rectangle at y = (k - 1) x 816,
// and its text band is drawn at (108, 72) on it. The elements are laid out once, when the view is made,
// with the same layout the editor's page view uses, so printed pages break as the screen's do. The
// view is built from a snapshot of the elements and never changes afterwards. Its lines are shaped once:
// drawing draws the glyphs the layout placed (`LaidOutGlyphRuns`), so that the pages may also be drawn
// from other threads (`drawsFromAnyThread()`). A long script is laid out in parts at once, each a run of
// its elements in a document of its own that starts where the one before ends, on pool threads; since a
// paragraph's lines depend only on its own text and format, the parts break and place every line as one
// document does. The parts made on pool threads keep only their glyphs.
class ScreenplayPrintView {
public:
    explicit ScreenplayPrintView(QList<ScreenplayElement> elements);
    ~ScreenplayPrintView();
    ScreenplayPrintView(const ScreenplayPrintView&) = delete;
    ScreenplayPrintView& operator=(const ScreenplayPrintView&) = delete;

    const QList<ScreenplayElement>& elements() const { return m_elements; }
    // The pages the laid-out text fills, at least 1: the last page holds the script's last line.
    int pageCount() const { return m_pageCount; }
    // 612 wide and pageCount x 816 - 24 tall.
    QSizeF size() const;
    // The layout of the view's first part in a text document: of the whole script unless it was laid out
    // in parts. Made when first asked for where the view's lines were laid out without one.
    const ScreenplayLayoutManager& layoutManager() const;
    // How many parts the script's lines are kept in: 1 unless it is long.
    int partCount() const { return int(m_runs.size()); }
    // The fewest elements a part holds, and the most parts (never more than the pool has threads).
    static constexpr int elementsPerPart = 512;
    static constexpr int mostParts = 10;

    // The rectangle of page n (from 1) in a view of stacked pages; page 0 or below gives page 1's.
    static QRectF rectForPage(int page);
    // The page setup of every printed and exported page: US letter, portrait, no margins.
    static QPageLayout pageLayout();

    // Draws the part of the view inside `dirty` (view coordinates): white paper and the lines that meet
    // it. Nothing else: no page numbers, headers or footers. `texts`, when given, is told the glyphs drawn.
    void draw(QPainter& painter, const QRectF& dirty, PdfGlyphTexts* texts = nullptr) const;
    // Whether draw() may run in any thread, several at once: true unless some text is in a fallback
    // font that only the thread that laid the view out can find.
    bool drawsFromAnyThread() const;

private:
    // Lays out elements [0, end) in m_text in this thread.
    void layOutFirst(qsizetype end) const;
    // Lays out the script in this thread through FixedPitchParagraphs, which lays out nearly every
    // screenplay paragraph for a small part of a document's cost; the paragraphs it refuses are laid out in
    // documents of their own, each run of them from where the paragraph before ends. False, with nothing
    // laid out, when too many are refused for that to pay.
    bool layOutFixedPitch(int parts);
    // Lays out the script in `parts` parts, the first in m_text.
    void layOutInParts(int parts);
    // The pages to print given the pages the laid-out text fills.
    static int pagesToPrint(int laidOut);

    QList<ScreenplayElement> m_elements;
    qsizetype m_firstPartEnd = 0;
    mutable std::once_flag m_firstPartLaidOut;
    mutable std::unique_ptr<QTextDocument> m_text;              // the first part's
    mutable ScreenplayLayoutManager* m_layoutManager = nullptr; // owned by m_text
    int m_pageCount = 1;
    QList<LaidOutGlyphRuns> m_runs; // by part, in order
};
