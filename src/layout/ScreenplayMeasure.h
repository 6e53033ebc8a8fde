#pragma once

#include "layout/ScreenplayPagination.h"
#include "model/QuirewellStats.h"
#include "model/ScreenplayElementList.h"

#include <QList>

// Measures the pages and words of an element list and keeps the per-element counts of the last list it
// measured, so that a count after an edit measures only the elements that changed. A plain
// value: each holder owns its copy, and a background count works on a copy it hands back.
class ScreenplayMeasure {
public:
    // The stats of `elements`; the measure then describes that list.
    QuirewellStats stats(const ScreenplayElementList& elements);

    // The stats of a list counted from scratch, for one-off counts such as writing a script file.
    static QuirewellStats oneOffStats(const ScreenplayElementList& elements);

    const ScreenplayElementList& elements() const { return m_elements; }
    const QList<int>& words() const { return m_words; }
    const QList<int>& lines() const { return m_lines; }
    // How many elements the last count measured afresh.
    int lastMeasured() const { return m_lastMeasured; }

private:
    // The page count after the elements from `first` on changed, the rest (from `unchangedFrom`) as they
    // were: the pages are laid out again from the element before `first` until an unchanged element
    // starts where it started before.
    int repaginate(qsizetype first, qsizetype unchangedFrom);

    ScreenplayElementList m_elements;
    QList<int> m_words;
    QList<int> m_lines;
    QList<ScreenplayPagination::PageBlock> m_blocks; // what the page count reads, per element
    // Per element, the lines used on its page before it (-1 until laid out) and the pages it begins.
    QList<qint64> m_usedBefore;
    QList<int> m_pageSteps;
    int m_pages = 1;
    qint64 m_totalWords = 0;
    int m_lastMeasured = 0;
};
