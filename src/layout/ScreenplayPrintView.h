#pragma once

#include "layout/LaidOutGlyphRuns.h"
#include "model/ScreenplayElement.h"

#include <QList>
#include <QRectF>
#include <QSizeF>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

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
//
// A view made to be laid out when asked (`Layout::WhenAsked`) is laid out by the first call that needs
// its lines, or by layOut(). Where it lays out paragraph after paragraph in one thread
// (`laysOutPageByPage()`), the pages can be drawn in other threads while layOut() runs: waitForPage()
// returns once a page's lines are all laid out, and draw() draws the lines laid out so far. That is how
// the PDF export writes its first pages while the last are still laid out.
class ScreenplayPrintView {
public:
    enum class Layout {
        Now,       // in the constructor
        WhenAsked, // by layOut() or the first call that needs the lines
    };
    // How a page stands while the view is laid out.
    enum class PageState {
        LaidOut,    // every line of the page is laid out and can be drawn
        Past,       // the view is laid out and has no such page
        ThisThread, // some lines laid out so far draw in the laying-out thread only (drawsFromAnyThread())
    };

    explicit ScreenplayPrintView(QList<ScreenplayElement> elements, Layout layout = Layout::Now);
    ~ScreenplayPrintView();
    ScreenplayPrintView(const ScreenplayPrintView&) = delete;
    ScreenplayPrintView& operator=(const ScreenplayPrintView&) = delete;

    const QList<ScreenplayElement>& elements() const { return m_elements; }
    // Lays the view out in this thread unless it is laid out; while another thread lays it out, waits
    // until that is done.
    void layOut() const;
    // Whether the view is laid out (or being laid out).
    bool layOutStarted() const { return m_started.load(std::memory_order_acquire); }
    // Whether layOut() lays the script out paragraph after paragraph in its own thread and tells each page
    // as it is done (waitForPage()); decided when the view is made.
    bool laysOutPageByPage() const { return m_pageByPage; }
    // Waits until page `page` (from 1) is laid out whole, or the layout is done; for a view that
    // laysOutPageByPage(), from any thread while another runs layOut().
    PageState waitForPage(int page) const;
    // The pages the text fills up to where element `element` starts, once the layout has passed it: the
    // page it starts on, or the one before where it starts a page. The first waits for the layout to get
    // there; the second tells nothing before it has.
    int pagesBefore(qsizetype element) const;
    std::optional<int> pagesBeforeIfLaidOut(qsizetype element) const;
    // The pages the laid-out text fills, at least 1: the last page holds the script's last line.
    int pageCount() const
    {
        layOut();
        return m_pageCount;
    }
    // 612 wide and pageCount x 816 - 24 tall.
    QSizeF size() const;
    // The layout of the view's first part in a text document: of the whole script unless it was laid out
    // in parts. Made when first asked for where the view's lines were laid out without one.
    const ScreenplayLayoutManager& layoutManager() const;
    // How many parts the script is laid out in: 1 unless it is long.
    int partCount() const
    {
        layOut();
        return m_partCount;
    }
    // The fewest elements a part holds, and the most parts (never more than the pool has threads).
    static constexpr int elementsPerPart = 512;
    static constexpr int mostParts = 10;

    // The rectangle of page n (from 1) in a view of stacked pages; page 0 or below gives page 1's.
    static QRectF rectForPage(int page);
    // The page setup of every printed and exported page: US letter, portrait, no margins.
    static QPageLayout pageLayout();

    // Draws the part of the view inside `dirty` (view coordinates): white paper and the lines that meet
    // it. Nothing else: no page numbers, headers or footers. `texts`, when given, is told the glyphs drawn.
    // It draws the lines laid out so far and never lays the view out itself (see waitForPage()).
    void draw(QPainter& painter, const QRectF& dirty, PdfGlyphTexts* texts = nullptr) const;
    // Whether draw() may run in any thread, several at once: true unless some text is in a fallback
    // font that only the thread that laid the view out can find.
    bool drawsFromAnyThread() const;

private:
    // Lays the script out, once, in the calling thread.
    void layOutNow() const;
    // Lays out elements [0, end) in m_text in this thread.
    void layOutFirst(qsizetype end) const;
    // Lays out the script in this thread through FixedPitchParagraphs, which lays out nearly every
    // screenplay paragraph for a small part of a document's cost; the paragraphs it refuses are laid out in
    // documents of their own, each run of them from where the paragraph before ends. False, with nothing
    // laid out, when too many are refused for that to pay; laid out page by page, the rest of the script
    // is then laid out in one document instead, since the pages before may already be drawn.
    bool layOutFixedPitch(int parts) const;
    // Lays out the script in `parts` parts, the first in m_text.
    void layOutInParts(int parts) const;
    // Keeps `runs` as the next of m_runs and tells the threads waiting for pages how far the layout is.
    void publish(LaidOutGlyphRuns&& runs, bool endsPart, qsizetype laidElements, double bottom) const;
    // Tells the waiting threads that the layout is done.
    void finish() const;
    // The pages to print given the pages the laid-out text fills.
    static int pagesToPrint(int laidOut);

    QList<ScreenplayElement> m_elements;
    int m_parts = 1; // the script is laid out in
    bool m_fixedPitch = false;
    bool m_pageByPage = false;
    qsizetype m_firstPartEnd = 0;
    mutable std::once_flag m_laidOut;
    mutable std::atomic<bool> m_started = false;
    mutable std::once_flag m_firstPartLaidOut;
    mutable std::unique_ptr<QTextDocument> m_text;              // the first part's
    mutable ScreenplayLayoutManager* m_layoutManager = nullptr; // owned by m_text
    // What the layout makes, written once by the thread that lays the view out.
    mutable int m_pageCount = 1;
    mutable int m_partCount = 1;
    // In order down the view: by part, or, laid out page by page, about a page each. Room for all of them
    // is kept from the start, so that threads drawing the first m_drawable while more are added read
    // where they were put.
    struct Stretch {
        LaidOutGlyphRuns runs;
        bool endsPart = true; // drawing sets the pen back after it, as after each part
    };
    mutable std::vector<Stretch> m_runs;
    mutable std::atomic<size_t> m_drawable = 0;
    // How far the layout is, for the threads that wait for pages: guarded by m_progressMutex.
    mutable std::mutex m_progressMutex;
    mutable std::condition_variable m_progressed;
    mutable std::vector<double> m_elementTops; // by element: where the text stood before it, page by page
    mutable qsizetype m_laidElements = 0;
    mutable double m_laidBottom = 0;
    mutable bool m_laidPortable = true;
    mutable bool m_done = false;
};
