#pragma once

#include "layout/LaidOutGlyphRuns.h"
#include "model/ScreenplayElement.h"

#include <QList>
#include <QRectF>
#include <QSizeF>

#include <memory>

class QPageLayout;
class QPainter;
class QTextDocument;
class ScreenplayLayoutManager;

// The script's pages as one tall view: page k (from 1) is the 612 x 792 rectangle at y = (k - 1) x 816,
// and its text band is drawn at (108, 72) on it. The elements are laid out once, when the view is made,
// with the same layout the editor's page view uses, so printed pages break as the screen's do. The
// view is built from a snapshot of the elements and never changes afterwards. Its lines are shaped once:
// drawing draws the glyphs the layout placed (`LaidOutGlyphRuns`), so that the pages may also be drawn
// from other threads (`drawsFromAnyThread()`).
class ScreenplayPrintView {
public:
    explicit ScreenplayPrintView(QList<ScreenplayElement> elements);
    ~ScreenplayPrintView();
    ScreenplayPrintView(const ScreenplayPrintView&) = delete;
    ScreenplayPrintView& operator=(const ScreenplayPrintView&) = delete;

    const QList<ScreenplayElement>& elements() const { return m_elements; }
    // The pages the laid-out text fills, at least 1. The page estimate plays no part: it may count more
    // pages than the text fills, and those would print blank.
    int pageCount() const { return m_pageCount; }
    // 612 wide and pageCount x 816 - 24 tall.
    QSizeF size() const;
    const ScreenplayLayoutManager& layoutManager() const { return *m_layoutManager; }

    // The rectangle of page n (from 1) in a view of stacked pages; page 0 or below gives page 1's.
    static QRectF rectForPage(int page);
    // The page setup of every printed and exported page: US letter, portrait, no margins.
    static QPageLayout pageLayout();

    // Draws the part of the view inside `dirty` (view coordinates): white paper and the lines that meet
    // it. Nothing else: no page numbers, headers or footers.
    void draw(QPainter& painter, const QRectF& dirty) const;
    // Whether draw() may run in any thread, several at once: true unless some text is in a fallback
    // font that only the thread that laid the view out can find.
    bool drawsFromAnyThread() const { return m_runs.portable(); }

private:
    QList<ScreenplayElement> m_elements;
    std::unique_ptr<QTextDocument> m_text;
    ScreenplayLayoutManager* m_layoutManager = nullptr; // owned by m_text
    int m_pageCount = 1;
    LaidOutGlyphRuns m_runs;
};
