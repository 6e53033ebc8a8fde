#include "layout/ScreenplayMeasure.h"

#include "layout/ScreenplayPagination.h"
#include "model/TextComparison.h"
#include "platform/ListSplice.h"

#include <optional>

namespace {

// Whether two elements measure the same: their text and type are the same units.
bool sameMeasure(const ScreenplayElement& a, const ScreenplayElement& b)
{
    if (a.sharesStorageWith(b))
        return true;
    return sameUnits(a.text(), b.text()) && a.hasSameType(b);
}

// Whether they also agree on what else the page count reads: being omitted and starting a page.
bool samePageBlock(const ScreenplayElement& a, const ScreenplayElement& b)
{
    if (a.sharesStorageWith(b))
        return true;
    return sameMeasure(a, b) && a.omitted() == b.omitted() && a.pageBreakBefore() == b.pageBreakBefore();
}

} // namespace

QuirewellStats ScreenplayMeasure::stats(const ScreenplayElementList& elements)
{
    const qsizetype oldCount = m_elements.size();
    const qsizetype newCount = elements.size();
    const qsizetype m = std::min(oldCount, newCount);
    // Read with at(): the kept list shares its storage with the caller's, and indexing it as a non-const
    // list would copy a chunk of it on every keystroke.
    // Shared storage first, a chunk at a time: most of a long script's lines are the very same.
    qsizetype p = 0;
    for (;;) {
        p = m_elements.sharedPrefixFrom(elements, p);
        if (p == m || !samePageBlock(m_elements.at(p), elements[p]))
            break;
        ++p;
    }
    qsizetype s = 0;
    for (;;) {
        s = m_elements.sharedSuffixFrom(elements, s, m - p);
        if (s == m - p || !samePageBlock(m_elements.at(oldCount - 1 - s), elements[newCount - 1 - s]))
            break;
        ++s;
    }

    const qsizetype newEnd = newCount - s;
    const qsizetype oldEnd = oldCount - s;
    const QHash<qint64, qsizetype> byID = ScreenplayElementRun::indexByID(m_elements, p, oldEnd, newEnd - p > 1);

    // Only the changed stretch is measured; the counts around it stay where they are.
    QList<int> words;
    QList<int> lines;
    QList<ScreenplayPagination::PageBlock> blocks;
    words.reserve(newEnd - p);
    lines.reserve(newEnd - p);
    blocks.reserve(newEnd - p);
    m_lastMeasured = 0;
    for (qsizetype i = p; i < newEnd; ++i) {
        const ScreenplayElement& element = elements[i];
        // A stretch of one element is matched by place, a longer one by id.
        std::optional<qsizetype> found;
        if (newEnd - p == 1 && oldEnd - p == 1)
            found = p;
        else if (const auto byIDFound = byID.constFind(element.id()); byIDFound != byID.cend())
            found = *byIDFound;
        if (found && sameMeasure(m_elements.at(*found), element)) {
            // A change of flags alone is no new measurement; only its page block changes.
            words.append(m_words.at(*found));
            lines.append(m_lines.at(*found));
            blocks.append(samePageBlock(m_elements.at(*found), element)
                              ? m_blocks.at(*found)
                              : ScreenplayPagination::pageBlock(element, m_lines.at(*found)));
            continue;
        }
        words.append(ScreenplayPagination::wordCount(element.text()));
        lines.append(ScreenplayPagination::wrappedLines(element.text(),
                                                        ScreenplayPagination::charactersPerLine(element.type())));
        blocks.append(ScreenplayPagination::pageBlock(element, lines.last()));
        ++m_lastMeasured;
    }
    for (qsizetype j = p; j < oldEnd; ++j)
        m_totalWords -= m_words.at(j);
    for (const int w : std::as_const(words))
        m_totalWords += w;
    const qsizetype middle = newEnd - p;
    spliceList(m_words, p, oldEnd - p, std::move(words));
    spliceList(m_lines, p, oldEnd - p, std::move(lines));
    spliceList(m_blocks, p, oldEnd - p, std::move(blocks));
    for (qsizetype j = p; j < oldEnd; ++j)
        m_pages -= m_pageSteps.at(j);
    spliceList(m_usedBefore, p, oldEnd - p, QList<qint64>(middle, -1));
    spliceList(m_pageSteps, p, oldEnd - p, QList<int>(middle, 0));
    m_elements = elements;

    return {repaginate(p, newEnd), m_totalWords};
}

int ScreenplayMeasure::repaginate(qsizetype first, qsizetype unchangedFrom)
{
    const qsizetype count = m_blocks.size();
    // The element before the change reads the first changed one (a heading keeps two of its lines).
    const qsizetype from = std::max<qsizetype>(0, first - 1);
    qint64 used = from < count && m_usedBefore.at(from) >= 0 ? m_usedBefore.at(from) : 0;
    if (from == 0)
        used = 0;
    for (qsizetype i = from; i < count; ++i) {
        // An unchanged element that starts where it started lays out as before, and so does the rest.
        if (i >= unchangedFrom && i > from && m_usedBefore.at(i) == used)
            break;
        m_usedBefore[i] = used;
        m_pages -= m_pageSteps.at(i);
        const ScreenplayPagination::PageBlock& block = m_blocks.at(i);
        const std::optional<int> nextLines =
            i + 1 < count ? std::optional<int>(m_blocks.at(i + 1).lines) : std::nullopt;
        const int steps = block.omitted ? 0 : ScreenplayPagination::pagesStartedBy(used, block, nextLines);
        m_pageSteps[i] = steps;
        m_pages += steps;
    }
    return std::max(m_pages, 1);
}

QuirewellStats ScreenplayMeasure::oneOffStats(const ScreenplayElementList& elements)
{
    ScreenplayMeasure measure;
    return measure.stats(elements);
}
