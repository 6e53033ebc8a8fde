#include "stats/sprint/WritingSprintCounting.h"

#include "stats/sprint/WritingSprintMeasure.h"

#include <algorithm>

namespace WritingSprintCounting {

WritingSprintStats measure(const QList<ScreenplayElement>& elements)
{
    WritingSprintMeasure fresh;
    return fresh.measure(elements);
}

WritingSprintStats added(const WritingSprintStats& now, const WritingSprintStats& baseline)
{
    return {std::max(now.lines - baseline.lines, 0), std::max(now.pages - baseline.pages, 0),
            std::max(now.scenes - baseline.scenes, 0), std::max(now.words - baseline.words, 0)};
}

} // namespace WritingSprintCounting
