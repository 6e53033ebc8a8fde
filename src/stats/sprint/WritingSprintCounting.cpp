/*
 * Counts a script from scratch. Omitted elements are dropped first, and lines, scenes, words and
 * pages are all taken from what is left. A sprint's progress is then the difference between two
 * such counts.
 */
#include "stats/sprint/WritingSprintCounting.h"

#include "layout/ScreenplayPagination.h"
#include "model/ScreenplayElement.h"

#include <QChar>

#include <algorithm>

namespace WritingSprintCounting {

namespace {

bool isWhiteSpace(char32_t c)
{
    // The White_Space property: QChar::isSpace covers exactly that set.
    return QChar::isSpace(c);
}

// Counts the starts of runs, so "INT. HOUSE - DAY" gives 4, the lone dash included.
int words(const QString& text)
{
    int count = 0;
    bool inWord = false;
    for (char32_t c : text.toUcs4()) {
        if (isWhiteSpace(c)) {
            inWord = false;
        } else if (!inWord) {
            inWord = true;
            ++count;
        }
    }
    return count;
}

} // namespace

WritingSprintStats measure(const QList<ScreenplayElement>& elements)
{
    QList<ScreenplayElement> kept;
    kept.reserve(elements.size());
    for (const ScreenplayElement& element : elements)
        if (element.omitted() != true)
            kept.append(element);

    WritingSprintStats stats;
    for (const ScreenplayElement& element : kept) {
        // The width is held at 1 or more before it reaches the wrapping.
        stats.lines += ScreenplayPagination::wrappedLines(
            element.text(), std::max(1, ScreenplayPagination::charactersPerLine(element.type())));
        if (element.type() == ElementType::Scene && !element.text().trimmed().isEmpty())
            ++stats.scenes;
        stats.words += words(element.text());
    }
    stats.pages = ScreenplayPagination::pageCount(kept);
    return stats;
}

WritingSprintStats added(const WritingSprintStats& now, const WritingSprintStats& baseline)
{
    // Cutting below the baseline reads as no progress: 90 words now against 100 gives 0, not -10.
    // The values are positional: lines, pages, scenes, words.
    return {std::max(now.lines - baseline.lines, 0), std::max(now.pages - baseline.pages, 0),
            std::max(now.scenes - baseline.scenes, 0), std::max(now.words - baseline.words, 0)};
}

} // namespace WritingSprintCounting
