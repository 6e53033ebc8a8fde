#pragma once

#include "document/WritingSprintStats.h"
#include "model/ScreenplayElementList.h"

#include <QList>

#include <functional>
#include <memory>

class ScreenplayElement;

// Counts a writing sprint's lines, pages, scenes and words over successive versions of one script,
// reading again only the elements that changed since the last version (their type, text, omission or
// page break): a letter typed in a long script costs the reading of one element, its lines and words
// taken out of the kept totals and put back, and the page count walked again from the edit until it
// breaks pages where it did before. The result equals WritingSprintCounting::measure. One caller at a time.
class WritingSprintMeasure {
public:
    WritingSprintMeasure();
    ~WritingSprintMeasure();

    WritingSprintStats measure(const ScreenplayElementList& elements);
    // How many elements the last count read afresh.
    qsizetype lastRead() const;

    // The form a window's metrics take, with a measure of its own behind a lock (the metrics count the
    // opening list and later edits on background threads): one for each window.
    static std::function<WritingSprintStats(const ScreenplayElementList&)> sharedMeasure();

private:
    struct State;
    std::unique_ptr<State> m_state;
};
